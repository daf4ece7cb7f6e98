// Solar planes drawn through Mesa: the disk outline, orientation, the
// drawing table and hostile planes.
#include <gtest/gtest.h>

#include <cmath>

#include "model/settings.h"
#include "render/frame_context.h"
#include "render/solar_plane.h"
#include "tests/render_planes/planes_gl.h"

namespace {

// The shape cache and scratch arena of one pass, as the scene renderer keeps
// them (its lists belong to the test's current context).
struct SPassState {
    CShapeCache Shapes;
    SScratchArena Scratch;
    SFrameContext Context{Shapes, Scratch};
    SFrameContext& Frame() { return Context; }
};

CSolarPlane DisplayedPlane()
{
    CSolarPlane plane;
    plane.Display = true;
    return plane;
}

CPlanetArray TwoPlanets()
{
    CPlanetArray planets;
    CPlanet planet;
    planet.Position = CVector3D(3, 1, 0);
    planet.Mass = 10;
    planet.Radius = 1;
    planets.Add(planet);
    planet.Position = CVector3D(-4, -2, 1);
    planet.Mass = 4;
    planets.Add(planet);
    planets.UpdateLargestAbsMass();
    return planets;
}

TEST(SolarPlaneDrawing, DefaultPlaneIsADiskOutlineOfRadiusTenWith48SlicesAnd19Loops)
{
    CPlanesFrame frame(480, 12);  // 20 pixels per unit
    ASSERT_TRUE(frame.Ok());
    SEnvironmentSettings environment;
    environment.AddDefaultSolarPlanes();
    frame.Begin(0, 0, 50, 0, 1, 0);
    for (const CSolarPlane& plane : environment.SolarPlanes) DrawSolarPlane(plane, CPlanetArray(), 1.0, SPassState().Frame());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    frame.Read();

    // Grey from the white ambient light on GreyMaterial.
    const SPixel rim = frame.At(10.0 - 0.02, 0.0);
    EXPECT_NEAR(rim.r, 128, 3);
    EXPECT_EQ(rim.r, rim.b);
    EXPECT_FALSE(CPlanesFrame::IsLit(frame.At(10.3, 0.2)));
    EXPECT_FALSE(CPlanesFrame::IsLit(frame.At(0.0, -10.4)));
    EXPECT_TRUE(CPlanesFrame::IsLit(frame.At(0.0, 10.0 - 0.02)));

    // 48 spokes cross a circle between two loops, 19 loops a ray between two spokes.
    const double loop = 10.0 / 19.0;
    EXPECT_EQ(frame.CrossingsOnCircle(14.5 * loop), 48);
    // Near the centre the spokes crowd the ray; from 3.5 loops out, 16 of
    // the 19 loops remain.
    EXPECT_EQ(frame.CrossingsOnRay(M_PI / 48, 3.5 * loop, 10.4), 16);
    // Nothing of the two hidden default planes (normals y and x) shows.
    EXPECT_FALSE(CPlanesFrame::IsLit(frame.At(0.6 * loop, 11.0)));
}

TEST(SolarPlaneDrawing, NormalXDrawsThePlaneInTheYZPlane)
{
    CPlanesFrame frame(240, 12);
    ASSERT_TRUE(frame.Ok());
    CSolarPlane plane = DisplayedPlane();
    plane.Normal = CVector3D(1, 0, 0);
    for (bool warp : {false, true}) {
        plane.Warp = warp;  // outline and wire-quad paths alike
        // Seen along x: the whole disk. Screen right is -y, up is z.
        frame.Begin(50, 0, 0);
        DrawSolarPlane(plane, CPlanetArray(), 1.0, SPassState().Frame());
        frame.Read();
        EXPECT_TRUE(CPlanesFrame::IsLit(frame.At(0.0, 9.95)));
        EXPECT_TRUE(CPlanesFrame::IsLit(frame.At(-9.95, 0.0)));
        EXPECT_GE(frame.CrossingsOnCircle(7.7), 40);

        // Seen from above: edge on, a single line along y through x = 0.
        frame.Begin(0, 0, 50, 0, 1, 0);
        DrawSolarPlane(plane, CPlanetArray(), 1.0, SPassState().Frame());
        frame.Read();
        const int centre = frame.ToPixel(0.0);
        int lit = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                if (CPlanesFrame::IsLit(frame.Pixel(x, y))) {
                    ++lit;
                    EXPECT_LE(std::abs(x - centre), 1) << x << "," << y;
                }
        EXPECT_GT(lit, 150);
    }
}

TEST(SolarPlaneDrawing, NormalAlongMinusZDrawsTheSameDiskTurnedOver)
{
    CPlanesFrame frame(240, 12);
    ASSERT_TRUE(frame.Ok());
    CSolarPlane plane = DisplayedPlane();
    frame.Begin(0, 0, 50, 0, 1, 0);
    DrawSolarPlane(plane, CPlanetArray(), 1.0, SPassState().Frame());
    frame.Read();
    const std::vector<std::uint8_t> up = frame.Pixels();
    plane.Normal = CVector3D(0, 0, -1);
    frame.Begin(0, 0, 50, 0, 1, 0);
    DrawSolarPlane(plane, CPlanetArray(), 1.0, SPassState().Frame());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    frame.Read();
    int differing = 0;
    for (std::size_t i = 0; i < up.size(); ++i) differing += up[i] != frame.Pixels()[i];
    EXPECT_LT(differing, 200) << "the disk is symmetric: turned over it covers the same lines";
    EXPECT_TRUE(CPlanesFrame::IsLit(frame.At(9.95, 0.0)));
}

TEST(SolarPlaneDrawing, SplineWithoutWarpAndWarpWithoutPlanetsChangeNothing)
{
    CPlanesFrame frame(240, 12);
    ASSERT_TRUE(frame.Ok());
    auto draw = [&](const CSolarPlane& plane, const CPlanetArray& planets) {
        frame.Begin(3, -5, 40);
        DrawSolarPlane(plane, planets, 1.0, SPassState().Frame());
        frame.Read();
        return frame.Pixels();
    };
    for (bool disk : {true, false}) {
        CSolarPlane plane = DisplayedPlane();
        plane.Disk = disk;
        plane.Resolution = 12;
        const auto plain = draw(plane, TwoPlanets());
        plane.Spline = true;
        EXPECT_EQ(draw(plane, TwoPlanets()), plain) << "disk " << disk;
        if (!disk) {
            plane.Spline = false;
            plane.Warp = true;
            EXPECT_EQ(draw(plane, CPlanetArray()), plain) << "flat warped square";
        }
    }
}

// Every row of the drawing table puts something on the screen and leaves
// OpenGL without error.
struct SDrawCase {
    bool disk, warp, spline, outOfPlane;
    double resolution;
    bool visible = true;  // false: GLU gets fewer control points than the order
};

class SolarPlaneTableTest : public ::testing::TestWithParam<SDrawCase> {};

TEST_P(SolarPlaneTableTest, DrawsWithoutError)
{
    CPlanesFrame frame(200, 12);
    ASSERT_TRUE(frame.Ok());
    const SDrawCase& c = GetParam();
    CSolarPlane plane = DisplayedPlane();
    plane.Disk = c.disk;
    plane.Warp = c.warp;
    plane.Spline = c.spline;
    plane.WarpOutOfPlane = c.outOfPlane;
    plane.Resolution = c.resolution;
    plane.WarpScalingFactor = 3;
    frame.Begin(5, -8, 20);
    DrawSolarPlane(plane, TwoPlanets(), 1.0, SPassState().Frame());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    frame.Read();
    int lit = 0;
    for (int y = 0; y < frame.Height(); y += 2)
        for (int x = 0; x < frame.Width(); x += 2) lit += CPlanesFrame::IsLit(frame.Pixel(x, y));
    if (c.visible)
        EXPECT_GT(lit, 30);
    else
        EXPECT_EQ(lit, 0);

    plane.Display = false;
    frame.Begin(5, -8, 20);
    DrawSolarPlane(plane, TwoPlanets(), 1.0, SPassState().Frame());
    frame.Read();
    EXPECT_EQ(frame.CountDiffering(0, 0, frame.Width(), frame.Height(), SPixel{0, 0, 0, 255}), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SolarPlaneTableTest,
                         ::testing::Values(SDrawCase{true, false, false, true, 48},
                                           SDrawCase{false, false, false, true, 48},
                                           SDrawCase{false, false, false, true, 0},
                                           SDrawCase{true, true, false, true, 48},
                                           SDrawCase{true, true, false, false, 48},
                                           SDrawCase{false, true, false, true, 30},
                                           SDrawCase{true, true, true, true, 48},
                                           SDrawCase{false, true, true, false, 20},
                                           SDrawCase{true, true, true, true, 10},
                                           SDrawCase{true, true, true, true, 6, false}));

TEST(SolarPlaneDrawing, WarpDigsAWellUnderAPlanet)
{
    // Seen edge on from -y, a well under a heavy planet at the origin dips
    // below the flat plane.
    CPlanesFrame frame(240, 12);
    ASSERT_TRUE(frame.Ok());
    CSolarPlane plane = DisplayedPlane();
    plane.Disk = false;
    plane.Warp = true;
    plane.WarpScalingFactor = 10;  // depth 20 / (2 sigma), about 4 units
    plane.WarpLocalization = 2;
    CPlanetArray planets;
    CPlanet planet;
    planet.Mass = 1;
    planets.Add(planet);
    planets.UpdateLargestAbsMass();
    frame.Begin(0, -50, 0);
    DrawSolarPlane(plane, planets, 1.0, SPassState().Frame());
    frame.Read();
    const double depth = 20.0 / (2.0 * std::sqrt(2 * M_PI));
    EXPECT_TRUE(CPlanesFrame::IsLit(frame.At(0.0, -depth + 0.05)));
    EXPECT_FALSE(CPlanesFrame::IsLit(frame.At(0.0, -depth - 0.3)));
    EXPECT_TRUE(frame.IsLitNear(6.8, 0.0)) << "the rim stays flat";
}

// Three warped square planes of Resolution 256 with 100 planets ask for
// more than a frame's bounds: all three are drawn, coarser. Seen along
// (1, 1, 1), a corner of each plane lies where neither other plane reaches.
TEST(SolarPlaneDrawing, ThreeFinePlanesWithAHundredPlanetsAllDraw)
{
    CPlanesFrame frame(240, 12);
    ASSERT_TRUE(frame.Ok());
    CSolarPlaneArray planes;
    for (const CVector3D& normal : {CVector3D(0, 0, 1), CVector3D(1, 0, 0), CVector3D(0, 1, 0)}) {
        CSolarPlane plane = DisplayedPlane();
        plane.Disk = false;
        plane.Warp = true;
        plane.Resolution = 256;
        plane.Normal = normal;
        planes.Add(plane);
    }
    CPlanetArray planets;  // far away: they count, but dig nothing visible here
    for (int i = 0; i < 100; ++i) {
        CPlanet planet;
        planet.Position = CVector3D(1000.0 + i, 0, 0);
        planet.Mass = 1;
        planets.Add(planet);
    }
    planets.UpdateLargestAbsMass();
    ASSERT_LT(SolarPlaneFramePlan(planes, planets.GetSize()).ResolutionScale, 1.0) << "the bounds bind";
    frame.Begin(1, 1, 1);
    DrawSolarPlanes(planes, planets, 1.0, SolarPlaneFramePlan(planes, planets.GetSize()), SPassState().Frame());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    frame.Read();
    // Corners (6, -6, 0), (0, 6, -6) and (6, 0, -6) on the screen axes
    // (-1, 1, 0) / sqrt 2 and (-1, -1, 2) / sqrt 6.
    const double a = 6.0 / std::sqrt(2.0), b = 18.0 / std::sqrt(6.0);
    EXPECT_TRUE(frame.IsLitNear(2.0 * a, 0.0)) << "the plane of normal z";
    EXPECT_TRUE(frame.IsLitNear(a, -b)) << "the plane of normal x";
    EXPECT_TRUE(frame.IsLitNear(-a, -b)) << "the plane of normal y";
    EXPECT_FALSE(frame.IsLitNear(0.0, 11.0)) << "nothing where no plane is";
}

TEST(SolarPlaneDrawing, HostilePlanesStayBounded)
{
    CPlanesFrame frame(160, 12);
    ASSERT_TRUE(frame.Ok());
    CPlanetArray planets;
    for (int i = 0; i < 2000; ++i) {
        CPlanet planet;
        planet.Position = CVector3D(i % 40 - 20, i / 40 - 25, 0);
        planet.Mass = 1 + i;
        planet.Radius = 0.5;
        planets.Add(planet);
    }
    planets.UpdateLargestAbsMass();
    for (bool disk : {true, false}) {
        for (bool spline : {false, true}) {
            CSolarPlane plane = DisplayedPlane();
            plane.Disk = disk;
            plane.Warp = true;
            plane.Spline = spline;
            plane.Resolution = 1e12;
            plane.Size = 1e300;
            frame.Begin(5, -8, 20);
            DrawSolarPlane(plane, planets, 1.0, SPassState().Frame());
            EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
            EXPECT_EQ(plane.Resolution, 1e12) << "stored values are kept";
        }
    }
}

}  // namespace
