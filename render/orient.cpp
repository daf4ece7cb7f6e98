/*
 * Swings +z onto a direction about the horizontal axis perpendicular to both.
 */
#include "render/orient.h"

#include <GL/gl.h>

void OrientZAxisTo(const CVector3D& direction)
{
    const double degrees = RadiansToDegrees(direction.AngleTo(CVector3D(0.0, 0.0, 1.0)));
    glRotated(-degrees, direction.y, -direction.x, 0.0);
}
