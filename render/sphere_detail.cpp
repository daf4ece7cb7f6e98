#include "render/sphere_detail.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "model/portable_math.h"

namespace {

// Largest allowed sag of a slice's chord below the true outline, pixels.
constexpr double OutlineTolerance = 0.125;
// Off the view axis, perspective draws a sphere up to this much wider.
constexpr double StretchAllowance = 1.5;

}  // namespace

SSphereDetail ReadSphereDetail(bool enabled)
{
    SSphereDetail detail;
    if (!enabled) return detail;
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble projection[16] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // projection[5] is 1 / tan(fov / 2); half the viewport height spans it.
    detail.PixelsPerUnit = std::fabs(projection[5]) * viewport[3] / 2.0;
    detail.Enabled = std::isfinite(detail.PixelsPerUnit) && detail.PixelsPerUnit > 0.0;
    return detail;
}

double ProjectedRadius(const SSphereDetail& detail, double r, double eyeDistance)
{
    const double clearance = eyeDistance - r;
    if (!(clearance > 1e-6 * r) || !(r > 0.0)) return -1.0;
    return r * detail.PixelsPerUnit / clearance * StretchAllowance;
}

int SlicesForOutline(double projectedRadius)
{
    if (!(projectedRadius > OutlineTolerance)) return 3;
    const double halfAngle = PortableAcos(1.0 - OutlineTolerance / projectedRadius);
    const double slices = std::ceil(M_PI / halfAngle);
    return slices > 1e6 ? 1000000 : std::max(3, static_cast<int>(slices));
}

SSphereTessellation DetailedTessellation(SSphereTessellation asked, double projectedRadius)
{
    if (projectedRadius < 0.0) return asked;
    const int slices = SlicesForOutline(projectedRadius);
    if (slices >= asked.Slices) return asked;
    // Keep the asked proportion of slices to stacks (one more slice than stacks).
    return {slices, std::max(2, slices - (asked.Slices - asked.Stacks))};
}
