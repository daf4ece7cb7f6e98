// The planet pass: the bodies of a planet array with the lights that
// light-source planets cast, their arrows and trails, and the particles of
// test particle sets.
#pragma once

#include "engine/reference_frame.h"
#include "model/planet_array.h"
#include "model/settings.h"
#include "render/orient.h"

struct SFrameContext;

// Switches on GL_LIGHT1.. for the first four light-source planets (grey
// diffuse and specular 0.8 at their scene positions, in the rotating
// reference frame when it is on, where the planets are drawn); returns how many.
int SetUpLights(const CPlanetArray& planets, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames);

// Spheres, rings and arrows come from the frame's shape cache, trails from
// its scratch arena (render/frame_context.h).
//
// Ordinary planets lit by the light sources and LightingAmbient; then the
// light sources and every arrow under a grey headlight at the eye; then the
// trails. The planet the camera rides (LookFromOption 2) is left out.
// With the frame's detail rule enabled, spheres tiny on screen are
// tessellated no finer than shows, and back faces hidden from the eye are
// culled (render/sphere_detail.h).
void DrawPlanetArray(const CPlanetArray& planets, const SDrawingSettings& drawing, const SViewControls& view,
                     const CVector3D& eye, const CReferenceFrameHelper& frames, SFrameContext& frame);

// Every particle of the set, as a point or sphere, with no lights of its own.
void DrawTestParticleSet(const CTestParticleSet& set, const SDrawingSettings& drawing, const CVector3D& eye,
                         const CReferenceFrameHelper& frames, SFrameContext& frame);

// One planet or particle in its material (glowing when a light source), as a
// point of RadiiScalingFactor pixels or as a sphere.
void DrawBody(const CPlanet& body, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
              bool selected, SFrameContext& frame);

// The sphere at scene position p, three times larger when selected, with its
// five rings when it has them.
void DrawSphere(const CPlanet& body, const CVector3D& p, const SDrawingSettings& drawing, bool selected,
                SFrameContext& frame);

// Slices and stacks of a sphere for its SphereResolution (0..100 gives
// 3x2 .. 53x52); values outside 0..200, and NaN, are bounded to that range.
struct SSphereTessellation {
    int Slices;
    int Stacks;
};
SSphereTessellation SphereTessellation(double sphereResolution);
