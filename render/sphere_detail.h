// How finely a sphere and its rings need to be tessellated to look exactly
// as they do at the planet's SphereResolution, and when back faces can be
// skipped.
//
// llvmpipe's cost of a sphere is per triangle. Two things cut it without
// changing what is seen:
// - Back faces of a closed sphere seen from outside are always hidden by its
//   front faces, so an opaque filled sphere is drawn with back faces culled
//   whenever the eye is outside it.
// - A sphere tiny on screen gets fewer slices and stacks: only as many as
//   keep its outline within 1/8 pixel of the outline the full tessellation
//   gives (the chord of a slice sags less than 1/8 pixel), and its rings get
//   slices and loops by the same rule. Spheres more than a few pixels across
//   keep the tessellation their SphereResolution asks for.
// Both apply to filled drawings only; in wireframe the lines are the picture.
#pragma once

#include "render/planet_pass.h"

// Per-frame facts the detail rule needs, read from OpenGL once per pass.
struct SSphereDetail {
    bool Enabled = false;
    double PixelsPerUnit = 0.0;  // screen pixels per scene unit at eye distance 1
};

// The frame's projection scale from the current viewport and projection.
SSphereDetail ReadSphereDetail(bool enabled);

// Projected radius in pixels of a sphere of radius r whose centre is at the
// given eye-space distance; an upper bound (perspective stretch included).
// Negative when the eye is inside the sphere.
double ProjectedRadius(const SSphereDetail& detail, double r, double eyeDistance);

// Fewest slices (at least 3) whose outline stays within 1/8 pixel of a
// circle of the given projected radius.
int SlicesForOutline(double projectedRadius);

// The sphere tessellation for a projected radius: the asked one, or fewer
// slices and stacks when fewer do (a negative radius keeps the asked one).
SSphereTessellation DetailedTessellation(SSphereTessellation asked, double projectedRadius);
