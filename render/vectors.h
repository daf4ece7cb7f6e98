// Velocity and acceleration arrows, and the unit arrow the axes share.
#pragma once

#include "model/planet.h"
#include "engine/reference_frame.h"
#include "model/settings.h"

// A unit arrow along +z at the current modelview matrix: a shaft of radius
// 0.01 from z 0 to 0.5 and a cone of base radius 0.03 from z 0.3 to the tip
// at 1, 20 slices each, no end caps; GLU lines when wireframe.
void DrawArrow(bool wireframe);

// The velocity and acceleration arrows of one planet, from its centre, as the
// drawing settings ask (standard red/magenta or the planet's own material).
// In the rotating reference frame they turn with it and start where the
// planet is drawn.
void DrawPlanetVectors(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames);
