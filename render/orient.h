// Turning the modelview matrix so that +z points along a direction; rings
// and arrows are built along +z and turned into place with it.
#pragma once

#include "model/vector3d.h"

// glRotated(-angle, d.y, -d.x, 0) with the angle between d and +z in degrees.
// A direction along -z gives a half turn about a zero axis, which OpenGL
// leaves to the implementation (Mesa leaves the matrix unchanged).
void OrientZAxisTo(const CVector3D& direction);
