// Velocity and acceleration arrows, and the unit arrow the axes share.
#pragma once

#include "model/planet.h"
#include "engine/reference_frame.h"
#include "model/settings.h"

class CShapeCache;
struct GLUquadric;

// The GLU calls of the unit arrow, in the quadric's draw style.
void IssueArrow(GLUquadric* quadric);

// A unit arrow along +z at the current modelview matrix: a shaft of radius
// 0.01 from z 0 to 0.5 and a cone of base radius 0.03 from z 0.3 to the tip
// at 1, 20 slices each, no end caps; GLU lines when wireframe. From the
// shape cache's display list.
void DrawArrow(bool wireframe, CShapeCache& shapes);

// The velocity and acceleration arrows of one planet, from its centre, as the
// drawing settings ask (standard red/magenta or the planet's own material).
// In the rotating reference frame they turn with it and start where the
// planet is drawn.
void DrawPlanetVectors(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
                       CShapeCache& shapes);
