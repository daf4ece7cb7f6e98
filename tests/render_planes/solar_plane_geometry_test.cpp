// Solar plane geometry: grid sizes, orientation, the two warps and the
// bounds that keep a hostile plane's draw bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/solar_plane_geometry.h"

namespace {

const double Sigma = static_cast<float>(std::sqrt(6.2831854820251465));

CSolarPlane MakePlane(bool disk, double resolution, double size)
{
    CSolarPlane plane;
    plane.Display = true;
    plane.Disk = disk;
    plane.Resolution = resolution;
    plane.Size = size;
    return plane;
}

CVector3DArray Grid(const CSolarPlane& plane)
{
    CVector3DArray grid;
    BuildSolarPlaneGrid(plane, ComputeSolarPlaneLayout(plane), grid);
    return grid;
}

CPlanet MakePlanet(CVector3D position, double mass, double radius = 0.0)
{
    CPlanet planet;
    planet.Position = position;
    planet.Mass = mass;
    planet.Radius = radius;
    return planet;
}

struct SLayoutCase {
    bool disk;
    double resolution;
    double size;
    int divisions;
    int rings;
    double extent;
    std::size_t points;  // grid points when the plane is built as a grid
};

class SolarPlaneLayoutTest : public ::testing::TestWithParam<SLayoutCase> {};

TEST_P(SolarPlaneLayoutTest, DerivedValuesAndGridSize)
{
    const SLayoutCase& c = GetParam();
    const CSolarPlane plane = MakePlane(c.disk, c.resolution, c.size);
    const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(plane);
    EXPECT_EQ(layout.Divisions, c.divisions);
    EXPECT_EQ(layout.Rings, c.rings);
    EXPECT_EQ(layout.Extent, c.extent);
    EXPECT_EQ(Grid(plane).GetSize(), c.points);
}

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, SolarPlaneLayoutTest,
    ::testing::Values(
        SLayoutCase{true, 48, 10, 48, 19, 10, 49 * 20},    // the default plane: 49 spokes of 20 points
        SLayoutCase{true, 2, 10, 3, 1, 10, 4 * 2},         // the fourth spoke closes the disk
        SLayoutCase{true, 48.9, 150, 48, 19, 100, 49 * 20},  // radius clamped, resolution truncated
        SLayoutCase{true, 10, -5, 10, 4, 0, 11 * 5},
        SLayoutCase{true, -7, 10, 3, 1, 10, 4 * 2},
        SLayoutCase{false, 48, 150, 48, 48, 150, 49 * 49},  // square grids are not clamped
        SLayoutCase{false, 0, 10, 1, 1, 10, 2 * 2},         // a single wire cell
        SLayoutCase{false, 2.5, -3, 2, 2, -3, 3 * 3},
        // Hostile values: bounded where used.
        SLayoutCase{true, 1e300, 1e300, MaxSolarPlaneDivisions, 204, 100, 513 * 205},
        SLayoutCase{true, Inf, NaN, MaxSolarPlaneDivisions, 204, 0, 513 * 205},
        SLayoutCase{true, NaN, 10, 3, 1, 10, 4 * 2},
        SLayoutCase{false, 1e300, 1e300, MaxSolarPlaneDivisions, MaxSolarPlaneDivisions, MaxSquarePlaneSize, 513 * 513},
        SLayoutCase{false, -Inf, -1e300, 1, 1, -MaxSquarePlaneSize, 2 * 2},
        SLayoutCase{false, NaN, NaN, 1, 1, 0, 2 * 2}));

TEST(SolarPlaneGrid, EveryDiskWithinTheBoundClosesWithItsLastSpoke)
{
    // Past about 690 divisions the accumulated angle would fall short of
    // closing the disk; the division bound keeps every disk closed.
    for (int d = 3; d <= MaxSolarPlaneDivisions; ++d) {
        const std::vector<double> angles = SolarPlaneSpokeAngles(d);
        ASSERT_EQ(angles.size(), static_cast<std::size_t>(d + 1)) << d;
        ASSERT_NEAR(angles.back(), 2 * PI_SINGLE, 1e-12) << d;
    }
}

TEST(SolarPlaneGrid, SpokesRunFromTheCentreOutwards)
{
    for (int d : {3, 4, 48, 97, MaxSolarPlaneDivisions}) {
        const CSolarPlane plane = MakePlane(true, d, 10);
        const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(plane);
        const CVector3DArray grid = Grid(plane);
        const std::size_t perSpoke = layout.Rings + 1;
        ASSERT_EQ(grid.GetSize(), (d + 1) * perSpoke) << d;
        EXPECT_EQ(grid[0], CVector3D()) << "spokes start at the centre";
        const CVector3D tip = grid[perSpoke - 1];  // first spoke along +x
        EXPECT_NEAR(tip.x, 10.0, 1e-12);
        EXPECT_NEAR(tip.y, 0.0, 1e-12);
        const CVector3D lastTip = grid.GetLast();  // the closing spoke lies on it
        EXPECT_NEAR(lastTip.x, 10.0, 1e-5) << d;
        EXPECT_NEAR(lastTip.y, 0.0, 1e-5) << d;
        const CVector3D secondTip = grid[2 * perSpoke - 1];
        EXPECT_NEAR(secondTip.x, 10.0 * std::cos(2 * PI_SINGLE / d), 1e-9);
        EXPECT_NEAR(secondTip.y, 10.0 * std::sin(2 * PI_SINGLE / d), 1e-9);
    }
}

TEST(SolarPlaneGrid, SquareIsOnePointFourSizeWideAroundTheOrigin)
{
    const CVector3DArray grid = Grid(MakePlane(false, 4, 150));
    ASSERT_EQ(grid.GetSize(), 25u);
    EXPECT_DOUBLE_EQ(grid[0].x, -105.0);
    EXPECT_DOUBLE_EQ(grid[0].y, -105.0);
    EXPECT_DOUBLE_EQ(grid[4].y, 105.0);   // end of the first row
    EXPECT_DOUBLE_EQ(grid[24].x, 105.0);  // last row
    EXPECT_DOUBLE_EQ(grid[12].x, 0.0);    // centre
    EXPECT_DOUBLE_EQ(grid[12].y, 0.0);
}

class SolarPlaneOrientationTest : public ::testing::TestWithParam<CVector3D> {};

TEST_P(SolarPlaneOrientationTest, GridLiesPerpendicularToTheNormal)
{
    for (bool disk : {true, false}) {
        CSolarPlane plane = MakePlane(disk, 12, 10);
        plane.Normal = GetParam();
        const CVector3DArray grid = Grid(plane);
        CVector3D unit = plane.Normal;
        unit.Normalize();
        double largest = 0.0;
        for (const CVector3D& p : grid) {
            // Angles go through PI_SINGLE, so the turn is off by about 1e-7.
            EXPECT_NEAR(p.Dot(unit), 0.0, 1e-5);
            largest = std::max(largest, p.Length());
        }
        EXPECT_NEAR(largest, disk ? 10.0 : 0.7 * 10.0 * std::sqrt(2.0), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Normals, SolarPlaneOrientationTest,
                         ::testing::Values(CVector3D(0, 0, 1), CVector3D(1, 0, 0), CVector3D(0, 1, 0),
                                           CVector3D(0, 0, -1), CVector3D(0, 0, -4), CVector3D(1, 2, 3),
                                           CVector3D(0.3, -0.2, -5)));

TEST(SolarPlaneOrientation, NormalXPutsThePlaneInTheYZPlane)
{
    CSolarPlane plane = MakePlane(true, 48, 10);
    plane.Normal = CVector3D(1, 0, 0);
    const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(plane);
    EXPECT_EQ(layout.Axis, CVector3D(0, -1, 0));
    EXPECT_NEAR(layout.Angle, -90.0, 1e-5);
    const CVector3DArray grid = Grid(plane);
    // +z turns onto +x about -y, which takes the first spoke (+x) onto -z.
    EXPECT_NEAR(grid[layout.Rings].z, -10.0, 1e-5);
    EXPECT_NEAR(grid[layout.Rings].x, 0.0, 1e-5);
}

// Along -z the rotation axis vanishes and the angle is 180 degrees: the
// grid's points turn by half a turn within the plane, so an odd-spoked disk
// keeps its spokes' order (a turn over about x would mirror it).
TEST(SolarPlaneOrientation, NormalAlongMinusZTurnsTheGridWithinThePlane)
{
    for (bool disk : {true, false}) {
        CSolarPlane plane = MakePlane(disk, 5, 10);
        const CVector3DArray up = Grid(plane);
        plane.Normal = CVector3D(0, 0, -1);
        const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(plane);
        EXPECT_EQ(layout.Axis, CVector3D(0, 0, 0));
        EXPECT_NEAR(layout.Angle, -180.0, 1e-4);
        const CVector3DArray down = Grid(plane);
        ASSERT_EQ(down.GetSize(), up.GetSize());
        for (std::size_t k = 0; k < up.GetSize(); ++k) {
            EXPECT_NEAR(down[k].x, -up[k].x, 1e-5) << k;
            EXPECT_NEAR(down[k].y, -up[k].y, 1e-5) << k;
            EXPECT_EQ(down[k].z, 0.0) << k;
        }
    }
    CSolarPlane plane = MakePlane(true, 48, 10);
    plane.Normal = CVector3D(0, 0, 0);  // degenerate: left unturned
    EXPECT_EQ(ComputeSolarPlaneLayout(plane).Angle, 0.0);
}

// --- warps ---

struct SWellCase {
    double mass;
    double largest;      // LargestAbsMass of the array
    double warpScaling;
    double factor;
    double localization;
    double depth;        // expected displacement along -Normal under the planet
};

class GaussianWellTest : public ::testing::TestWithParam<SWellCase> {};

TEST_P(GaussianWellTest, DepthUnderThePlanet)
{
    const SWellCase& c = GetParam();
    CSolarPlane plane = MakePlane(false, 4, 10);  // grid point 12 is the origin
    plane.Warp = true;
    plane.WarpScaling = c.warpScaling;
    plane.WarpScalingFactor = c.factor;
    plane.WarpLocalization = c.localization;
    CPlanetArray planets;
    planets.Add(MakePlanet(CVector3D(0, 0, 0), c.mass));
    planets.LargestAbsMass = c.largest;
    const CVector3DArray grid = Grid(plane);
    CVector3DArray displaced;
    WarpSolarPlane(plane, planets, 1.0, grid, displaced);
    ASSERT_EQ(displaced.GetSize(), grid.GetSize());
    EXPECT_NEAR(displaced[12].z, -c.depth, 1e-12);
    EXPECT_EQ(displaced[12].x, 0.0);
    // Next grid point, 3.5 away: the Gaussian of width L.
    const double r = 3.5;
    const double expected = c.localization == 0.0 ? 0.0 : c.depth * std::exp(-r * r / (2 * c.localization * c.localization));
    EXPECT_NEAR(displaced[13].z, -expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GaussianWellTest,
    ::testing::Values(SWellCase{5, 5, 0, 1, 2, 2 / (2 * Sigma)},         // heaviest planet: factor 2
                      SWellCase{2.5, 5, 0, 1, 2, 1 / (2 * Sigma)},       // in proportion to mass
                      SWellCase{2.5, 5, 1, 1, 2, 2 / (2 * Sigma)},       // WarpScaling 1: every planet 2
                      SWellCase{-5, 5, 0, 1, 2, -2 / (2 * Sigma)},       // negative mass: a hill
                      SWellCase{5, 5, 0, 3, 1, 6 / (1 * Sigma)},
                      SWellCase{0, 0, 0, 1, 2, 0},                       // all massless: m taken as 1, nothing moves
                      SWellCase{0, 0, 1, 1, 2, -2 / (2 * Sigma)},        // massless, WarpScaling 1: -2
                      SWellCase{5, 5, 0, 1, 0, 0}));                     // zero width: flat, not NaN

TEST(SolarPlaneWarp, WellFollowsTheStoredNormalAndTheScale)
{
    CSolarPlane plane = MakePlane(false, 4, 10);
    plane.Warp = true;
    plane.Normal = CVector3D(0, 0, 2);  // not normalised: twice the depth
    CPlanetArray planets;
    planets.Add(MakePlanet(CVector3D(1.75, 0, 0), 1));  // scale 2 puts it under grid point 17 (3.5, 0)
    planets.UpdateLargestAbsMass();
    const CVector3DArray grid = Grid(plane);
    CVector3DArray displaced;
    WarpSolarPlane(plane, planets, 2.0, grid, displaced);
    EXPECT_NEAR(displaced[17].z, -2.0 * 2.0 / (2 * Sigma), 1e-12);
}

TEST(SolarPlaneWarp, NoWarpOrNoPlanetsLeavesTheGridFlat)
{
    CSolarPlane plane = MakePlane(true, 48, 10);
    const CVector3DArray grid = Grid(plane);
    CPlanetArray planets;
    planets.Add(MakePlanet(CVector3D(1, 1, 0), 1, 1));
    planets.UpdateLargestAbsMass();
    CVector3DArray displaced;
    WarpSolarPlane(plane, planets, 1.0, grid, displaced);  // Warp off
    EXPECT_EQ(displaced.GetSize(), grid.GetSize());
    for (std::size_t k = 0; k < grid.GetSize(); ++k) EXPECT_EQ(displaced[k], grid[k]);
    plane.Warp = true;
    for (bool outOfPlane : {true, false}) {
        plane.WarpOutOfPlane = outOfPlane;
        WarpSolarPlane(plane, CPlanetArray(), 1.0, grid, displaced);
        for (std::size_t k = 0; k < grid.GetSize(); ++k) EXPECT_EQ(displaced[k], grid[k]);
    }
}

TEST(SolarPlaneWarp, InPlanePullNeverPassesTheNearestPlanet)
{
    CSolarPlane plane = MakePlane(false, 24, 10);
    plane.Warp = true;
    plane.WarpOutOfPlane = false;
    plane.Normal = CVector3D(0, 1, 1);
    plane.WarpScalingFactor = 1e6;  // a pull far stronger than any distance
    plane.WarpLocalization = 4;
    CPlanetArray planets;
    planets.Add(MakePlanet(CVector3D(1, 2, -2), 1, 5));
    planets.Add(MakePlanet(CVector3D(-3, 0.5, 0.2), 1, 1));
    planets.Add(MakePlanet(CVector3D(0, 0, 0), 1, 0.5));  // sits on a grid point
    const CVector3DArray grid = Grid(plane);
    CVector3DArray displaced;
    WarpSolarPlane(plane, planets, 1.0, grid, displaced);
    CVector3D unit = plane.Normal;
    unit.Normalize();
    int pulled = 0;
    for (std::size_t k = 0; k < grid.GetSize(); ++k) {
        const CVector3D move = displaced[k] - grid[k];
        double nearest = 1e300;
        for (const CPlanet& planet : planets) nearest = std::min(nearest, (planet.Position - grid[k]).Length());
        EXPECT_LE(move.Length(), nearest * (1 + 1e-12) + 1e-12) << k;
        EXPECT_NEAR(move.Dot(unit), 0.0, 1e-5 * (1 + move.Length())) << "the pull stays within the plane";
        if (move.Length() > 1e-3) ++pulled;
    }
    EXPECT_GT(pulled, 100);
}

TEST(SolarPlaneWarp, InPlanePullIsWeightedByRadius)
{
    CSolarPlane plane = MakePlane(false, 4, 10);
    plane.Warp = true;
    plane.WarpOutOfPlane = false;
    CPlanetArray planets;
    planets.Add(MakePlanet(CVector3D(1, 0, 0), 100, 0.5));
    const CVector3DArray grid = Grid(plane);
    CVector3DArray displaced;
    WarpSolarPlane(plane, planets, 1.0, grid, displaced);
    // Grid point 12 (origin), distance 1 along +x: D = exp(-1/8) 0.5 / (sigma 2).
    const double D = std::exp(-1.0 / 8.0) * 0.5 / (Sigma * 2.0);
    EXPECT_NEAR(displaced[12].x, D, 1e-7);
    EXPECT_NEAR(displaced[12].y, 0.0, 1e-12);
    EXPECT_NEAR(displaced[12].z, 0.0, 1e-7);  // the PI_SINGLE tilt of RemoveComponentAlong
}

std::size_t FramePoints(const CSolarPlaneArray& planes, const SSolarPlaneFramePlan& plan, bool warpedOnly)
{
    std::size_t points = 0;
    for (const CSolarPlane& plane : planes)
        if (plane.Display && (plane.Warp || !warpedOnly))
            points += SolarPlanePointCount(ComputeSolarPlaneLayout(plane, plan.ResolutionScale));
    return points;
}

// When a frame's planes ask for more than the bounds, every plane is drawn
// coarser by the same factor; none is left out and every planet warps.
TEST(SolarPlaneFramePlan, CoarsensEveryPlaneEvenlyWithinTheBounds)
{
    struct SCase {
        int planes;
        double resolution;
        bool disk, warp;
        std::size_t planets;
        bool coarsened;
    } cases[] = {
        {3, 48, true, true, 50, false},       // the default planes, warped: as asked
        {3, 256, false, false, 100, false},   // three square 256 grids fit whole
        {1, 300, false, true, 10, false},     // 300 divisions, no longer cut at 256
        {3, 256, false, true, 100, true},     // 19.8 million warp terms asked
        {3, 1e9, false, false, 0, true},      // beyond the division bound and the points
        {40, 256, true, true, 1000, true},
    };
    for (const SCase& c : cases) {
        CSolarPlaneArray planes;
        for (int i = 0; i < c.planes; ++i) {
            CSolarPlane plane = MakePlane(c.disk, c.resolution, 10);
            plane.Warp = c.warp;
            plane.Normal = i == 0 ? CVector3D(0, 0, 1) : i == 1 ? CVector3D(0, 1, 0) : CVector3D(1, 0, i);
            planes.Add(plane);
        }
        const SSolarPlaneFramePlan plan = SolarPlaneFramePlan(planes, c.planets);
        const std::string label = std::to_string(c.planes) + " planes of " + std::to_string(c.resolution);
        EXPECT_EQ(plan.DisplayedPlanes, static_cast<std::size_t>(c.planes)) << label;
        EXPECT_GE(plan.WarpPlanets, c.planets) << label;
        EXPECT_LE(FramePoints(planes, plan, false), MaxSolarPlanePointsPerFrame) << label;
        EXPECT_LE(FramePoints(planes, plan, true) * c.planets, MaxWarpTermsPerFrame) << label;
        if (!c.coarsened) {
            EXPECT_EQ(plan.ResolutionScale, 1.0) << label;
            EXPECT_EQ(ComputeSolarPlaneLayout(planes[0], plan.ResolutionScale).Divisions,
                      static_cast<int>(c.resolution)) << label;
            continue;
        }
        EXPECT_LT(plan.ResolutionScale, 1.0) << label;
        // Evenly: one scale for all, and within 1 % of the largest that fits.
        const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(planes[0], plan.ResolutionScale);
        for (const CSolarPlane& plane : planes)
            EXPECT_EQ(ComputeSolarPlaneLayout(plane, plan.ResolutionScale).Divisions, layout.Divisions) << label;
        SSolarPlaneFramePlan finer = plan;
        finer.ResolutionScale = plan.ResolutionScale + 0.02;
        EXPECT_TRUE(FramePoints(planes, finer, false) > MaxSolarPlanePointsPerFrame ||
                    FramePoints(planes, finer, true) * c.planets > MaxWarpTermsPerFrame) << label;
    }
}

TEST(SolarPlaneFramePlan, OnlyAbsurdFilesLoseAnything)
{
    // More displayed planes than the bound allows: the first 1024.
    CSolarPlaneArray planes;
    for (int i = 0; i < 2000; ++i) planes.Add(MakePlane(false, 1, 10));
    SSolarPlaneFramePlan plan = SolarPlaneFramePlan(planes, 0);
    EXPECT_EQ(plan.DisplayedPlanes, MaxSolarPlanePointsPerFrame / MinSolarPlaneCharge);

    // Planets more than even the coarsest warped grids can take: as many as fit.
    planes.SetSize(0);
    for (int i = 0; i < 1000; ++i) {
        CSolarPlane plane = MakePlane(true, 48, 10);
        plane.Warp = true;
        planes.Add(plane);
    }
    plan = SolarPlaneFramePlan(planes, 100000);
    EXPECT_EQ(plan.ResolutionScale, 0.0);
    EXPECT_EQ(plan.WarpPlanets, MaxWarpTermsPerFrame / (1000 * 4 * 2));  // 4 spokes of 2 points each
}

TEST(SolarPlaneWarp, PlanetsPastTheLimitDoNotMoveTheGrid)
{
    CSolarPlane plane = MakePlane(false, 16, 10);
    plane.Warp = true;
    const CVector3DArray grid = Grid(plane);
    CPlanetArray planets;
    for (int i = 0; i < 3; ++i) planets.Add(MakePlanet(CVector3D(-1000, -1000, 0), 1));
    planets.Add(MakePlanet(CVector3D(0, 0, 0), 1, 1));  // the fourth
    planets.UpdateLargestAbsMass();
    const std::size_t centre = grid.GetSize() / 2;
    ASSERT_NEAR(grid[centre].Length(), 0.0, 1e-9);
    for (bool outOfPlane : {true, false}) {
        plane.WarpOutOfPlane = outOfPlane;
        CVector3DArray displaced;
        WarpSolarPlane(plane, planets, 1.0, grid, displaced, 3);
        for (std::size_t k = 0; k < grid.GetSize(); ++k) ASSERT_NEAR((displaced[k] - grid[k]).Length(), 0.0, 1e-12);
        WarpSolarPlane(plane, planets, 1.0, grid, displaced, 4);
        EXPECT_GT((displaced[centre + 1] - grid[centre + 1]).Length(), 1e-3);
    }
}

}  // namespace
