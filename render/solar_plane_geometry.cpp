#include "render/solar_plane_geometry.h"

#include <algorithm>
#include <cmath>

#include "model/portable_math.h"

namespace {

// sqrt(2 pi) in single precision, the Gaussian's normalisation.
const double GaussianSigma = static_cast<float>(std::sqrt(6.2831854820251465));

// Spokes are laid while the accumulated angle stays below 2 pi in single
// precision plus a small margin, so the last spoke closes the disk.
constexpr double SpokeAngleLimit = 6.283185482025247;

// trunc(value) bounded to [low, high]; NaN gives low.
int TruncateBounded(double value, int low, int high)
{
    if (!(value > low)) return low;
    if (value >= high) return high;
    return std::max(low, static_cast<int>(value));
}

}  // namespace

SSolarPlaneLayout ComputeSolarPlaneLayout(const CSolarPlane& plane, double resolutionScale)
{
    SSolarPlaneLayout layout;
    // The scale applies to the bounded Resolution, so that coarsening a
    // hostile Resolution keeps a grid finer than the coarsest.
    const double resolution = std::min(plane.Resolution, double{MaxSolarPlaneDivisions}) * resolutionScale;
    if (plane.Disk) {
        layout.Divisions = TruncateBounded(resolution, 3, MaxSolarPlaneDivisions);
        // 2 R / 5 of the bounded resolution, so rings keep their proportion.
        const double bounded = std::isnan(resolution) ? 0.0 : std::min(resolution, double{MaxSolarPlaneDivisions});
        layout.Rings = TruncateBounded(2.0 * bounded / 5.0, 1, MaxSolarPlaneDivisions);
        layout.Extent = plane.Size > 0.0 ? std::min(plane.Size, 100.0) : 0.0;
    } else {
        layout.Divisions = TruncateBounded(resolution, 1, MaxSolarPlaneDivisions);
        layout.Rings = layout.Divisions;
        layout.Extent = std::isnan(plane.Size) ? 0.0 : std::clamp(plane.Size, -MaxSquarePlaneSize, MaxSquarePlaneSize);
    }

    // Along -z the axis vanishes while the angle is 180 degrees; the grid
    // keeps the zero axis (its points turn within the plane), the outline
    // chooses its own (render/solar_plane.cpp).
    const CVector3D up(0.0, 0.0, 1.0);
    layout.Axis = plane.Normal.Cross(up);
    layout.Angle = -RadiansToDegrees(plane.Normal.AngleTo(up));
    return layout;
}

namespace {

// Grid points and warp terms of the displayed planes (the first `drawn`)
// at a resolution scale.
void FrameCost(const CSolarPlaneArray& planes, std::size_t drawn, std::size_t planets, double resolutionScale,
               std::size_t& points, std::size_t& warpPoints)
{
    points = 0;
    warpPoints = 0;
    std::size_t seen = 0;
    for (const CSolarPlane& plane : planes) {
        if (!plane.Display) continue;
        if (seen++ == drawn) break;
        const std::size_t n = SolarPlanePointCount(ComputeSolarPlaneLayout(plane, resolutionScale));
        points += std::max(n, MinSolarPlaneCharge);
        if (plane.Warp && planets > 0) warpPoints += n;
    }
}

bool WithinBounds(std::size_t points, std::size_t warpPoints, std::size_t planets)
{
    return points <= MaxSolarPlanePointsPerFrame &&
           (warpPoints == 0 || planets <= MaxWarpTermsPerFrame / warpPoints);
}

}  // namespace

SSolarPlaneFramePlan SolarPlaneFramePlan(const CSolarPlaneArray& planes, std::size_t planets)
{
    SSolarPlaneFramePlan plan;
    std::size_t displayed = 0;
    for (const CSolarPlane& plane : planes) displayed += plane.Display ? 1 : 0;
    plan.DisplayedPlanes = std::min(displayed, MaxSolarPlanePointsPerFrame / MinSolarPlaneCharge);

    std::size_t points = 0, warpPoints = 0;
    FrameCost(planes, plan.DisplayedPlanes, planets, 1.0, points, warpPoints);
    if (WithinBounds(points, warpPoints, planets)) return plan;

    // The coarsest grids (every Resolution scaled to nothing) set the floor.
    FrameCost(planes, plan.DisplayedPlanes, planets, 0.0, points, warpPoints);
    if (!WithinBounds(points, warpPoints, planets)) {
        // Only a file with hundreds of thousands of planets gets here: the
        // coarsest grids, warped by as many planets as they can take.
        plan.ResolutionScale = 0.0;
        plan.WarpPlanets = warpPoints == 0 ? planets : MaxWarpTermsPerFrame / warpPoints;
        return plan;
    }
    // Costs only fall as the scale falls: bisect between a scale that fits
    // and one that does not.
    double fits = 0.0, overflows = 1.0;
    while (overflows - fits > 0.01) {
        const double middle = 0.5 * (fits + overflows);
        FrameCost(planes, plan.DisplayedPlanes, planets, middle, points, warpPoints);
        (WithinBounds(points, warpPoints, planets) ? fits : overflows) = middle;
    }
    plan.ResolutionScale = fits;
    return plan;
}

std::vector<double> SolarPlaneSpokeAngles(int divisions)
{
    std::vector<double> angles;
    const double delta = 360.0 / divisions / 180.0 * PI_SINGLE;
    for (double theta = 0.0; theta < SpokeAngleLimit; theta += delta) angles.push_back(theta);
    return angles;
}

void BuildSolarPlaneGrid(const CSolarPlane& plane, const SSolarPlaneLayout& layout, CVector3DArray& grid)
{
    const int d = layout.Divisions;
    const int e = layout.Rings;
    const double g = layout.Extent;
    grid.SetSize(0);
    grid.Reserve(static_cast<std::size_t>(d + 2) * static_cast<std::size_t>(e + 1));
    auto add = [&](CVector3D point) {
        point.RotateAbout(layout.Axis, layout.Angle);
        grid.Add(point);
    };
    if (plane.Disk) {
        for (const double theta : SolarPlaneSpokeAngles(d)) {
            const double c = PortableCos(theta);
            const double s = PortableSin(theta);
            for (int j = 0; j <= e; ++j) add(CVector3D(j * g * c / e, j * g * s / e, 0.0));
        }
    } else {
        for (int r = 0; r <= d; ++r)
            for (int k = 0; k <= e; ++k)
                add(CVector3D(1.4 * (r - 0.5 * d) * g / d, 1.4 * (k - 0.5 * e) * g / e, 0.0));
    }
}

std::size_t SolarPlanePointCount(const SSolarPlaneLayout& layout)
{
    return static_cast<std::size_t>(layout.Divisions + 1) * static_cast<std::size_t>(layout.Rings + 1);
}

void WarpSolarPlaneOutOfPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                              const CVector3DArray& grid, CVector3DArray& displaced, std::size_t planetLimit)
{
    const double L = plane.WarpLocalization;
    if (IsNearZero(L)) return;
    const double m = IsNearZero(planets.LargestAbsMass) ? 1.0 : planets.LargestAbsMass;
    const double twoL2 = 2.0 * L * L;
    const std::size_t count = grid.GetSize();
    const CVector3D* flat = grid.GetData();
    CVector3D* moved = displaced.GetData();
    const std::size_t used = std::min(planets.GetSize(), planetLimit);
    for (std::size_t i = 0; i < used; ++i) {
        const CPlanet& planet = planets[i];
        const double w = 2.0 * planet.Mass / m;
        const double A = ClampedLerp(w, w > 0.0 ? 2.0 : -2.0, plane.WarpScaling) * plane.WarpScalingFactor;
        const double peak = A / (L * GaussianSigma);
        const CVector3D P = planet.CurrentPosition() * scale;
        for (std::size_t k = 0; k < count; ++k) {
            const CVector3D v = flat[k] - P;
            const double D = peak * PortableExp(-v.Dot(v) / twoL2);
            moved[k] -= D * plane.Normal;
        }
    }
}

void WarpSolarPlaneInPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                           const CVector3DArray& grid, CVector3DArray& displaced, std::size_t planetLimit)
{
    const double L = plane.WarpLocalization;
    if (IsNearZero(L) || planets.IsEmpty() || planetLimit == 0) return;
    const double twoL2 = 2.0 * L * L;
    const double weight = plane.WarpScalingFactor / (GaussianSigma * L);
    const std::size_t count = grid.GetSize();
    const CVector3D* flat = grid.GetData();
    CVector3D* moved = displaced.GetData();
    const std::size_t used = std::min(planets.GetSize(), planetLimit);

    // Scene positions and radii once per draw, not once per grid point.
    std::vector<CVector3D> positions(used);
    std::vector<double> radii(used);
    for (std::size_t i = 0; i < used; ++i) {
        positions[i] = planets[i].CurrentPosition() * scale;
        radii[i] = planets[i].Radius;
    }

    for (std::size_t k = 0; k < count; ++k) {
        const CVector3D G = flat[k];
        CVector3D sum;
        double nearest = (positions[0] - G).Length();
        for (std::size_t i = 0; i < used; ++i) {
            CVector3D v = positions[i] - G;
            const double distance = v.Length();
            const double D = PortableExp(-distance * distance / twoL2) * weight * radii[i];
            v.Normalize();  // left as it is when the planet sits on the point
            sum += D * v;
            if (distance < nearest) nearest = distance;
        }
        const double length = sum.Length();
        if (length > nearest) {
            if (IsNearZero(length))
                sum *= nearest;
            else
                sum *= nearest / length;
        }
        sum.RemoveComponentAlong(plane.Normal);
        moved[k] += sum;
    }
}

void WarpSolarPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                    const CVector3DArray& grid, CVector3DArray& displaced, std::size_t planetLimit)
{
    displaced = grid;
    if (!plane.Warp) return;
    if (plane.WarpOutOfPlane)
        WarpSolarPlaneOutOfPlane(plane, planets, scale, grid, displaced, planetLimit);
    else
        WarpSolarPlaneInPlane(plane, planets, scale, grid, displaced, planetLimit);
}
