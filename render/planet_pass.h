// The planet pass: the bodies of a planet array with the lights that
// light-source planets cast, their arrows and trails, and the particles of
// test particle sets.
#pragma once

#include "engine/reference_frame.h"
#include "model/planet_array.h"
#include "model/settings.h"
#include "render/orient.h"

struct SSphereDetail;
class CDrawCache;

// Switches on GL_LIGHT1.. for the first four light-source planets (grey
// diffuse and specular 0.8 at their scene positions, in the rotating
// reference frame when it is on, where the planets are drawn); returns how many.
int SetUpLights(const CPlanetArray& planets, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames);

// A cache (render/draw_cache.h) makes spheres, rings, arrows and trails come
// from display lists and vertex arrays; without one GLU draws them directly.
//
// Ordinary planets lit by the light sources and LightingAmbient; then the
// light sources and every arrow under a grey headlight at the eye; then the
// trails. The planet the camera rides (LookFromOption 2) is left out.
// With detail enabled, spheres tiny on screen are tessellated no finer than
// shows, and back faces hidden from the eye are culled (render/sphere_detail.h).
void DrawPlanetArray(const CPlanetArray& planets, const SDrawingSettings& drawing, const SViewControls& view,
                     const CVector3D& eye, const CReferenceFrameHelper& frames, bool detail = false,
                     CDrawCache* cache = nullptr);

// Every particle of the set, as a point or sphere, with no lights of its own.
void DrawTestParticleSet(const CTestParticleSet& set, const SDrawingSettings& drawing, const CVector3D& eye,
                         const CReferenceFrameHelper& frames, bool detail = false, CDrawCache* cache = nullptr);

// One planet or particle in its material (glowing when a light source), as a
// point of RadiiScalingFactor pixels or as a sphere.
void DrawBody(const CPlanet& body, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
              bool selected, const SSphereDetail* detail = nullptr, CDrawCache* cache = nullptr);

// The sphere at scene position p, three times larger when selected, with its
// five rings when it has them.
void DrawSphere(const CPlanet& body, const CVector3D& p, const SDrawingSettings& drawing, bool selected,
                const SSphereDetail* detail = nullptr, CDrawCache* cache = nullptr);

// Slices and stacks of a sphere for its SphereResolution (0..100 gives
// 3x2 .. 53x52); values outside 0..200, and NaN, are bounded to that range.
struct SSphereTessellation {
    int Slices;
    int Stacks;
};
SSphereTessellation SphereTessellation(double sphereResolution);

// Largest point size or line width a file can ask for, in pixels.
inline constexpr double MaxPixelSize = 64.0;
// A point size or line width from a file, bounded to (0, MaxPixelSize];
// non-positive and NaN sizes give 1.
float BoundedPixelSize(double size);
