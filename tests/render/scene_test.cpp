// Frames read back from real Mesa: background, camera, planets and lights.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>

#include "render/pixel_size.h"
#include "render/planet_pass.h"
#include "render/sphere_detail.h"
#include "tests/render/scene_fixture.h"

namespace {

const SMaterial Red(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const SMaterial Blue(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const SMaterial Green(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const SPixel RedPixel{255, 0, 0, 255}, BluePixel{0, 0, 255, 255}, GreenPixel{0, 255, 0, 255};

// Pixels of the colour in a (2r+1)-square around (x, y).
int CountNear(const CHeadlessGl& gl, int x, int y, int r, SPixel colour)
{
    const int x0 = std::max(0, x - r), y0 = std::max(0, y - r);
    const int x1 = std::min(gl.Width(), x + r + 1), y1 = std::min(gl.Height(), y + r + 1);
    return (x1 - x0) * (y1 - y0) - gl.CountDiffering(x0, y0, x1, y1, colour, 40);
}

// Width in pixels of the run of non-background pixels through (x, y) along the row.
int RunWidth(const CHeadlessGl& gl, int x, int y)
{
    const auto lit = [&](int px) { const SPixel p = gl.Pixel(px, y); return p.r + p.g + p.b > 30; };
    int left = x, right = x;
    while (left > 0 && lit(left - 1)) --left;
    while (right < gl.Width() - 1 && lit(right + 1)) ++right;
    return lit(x) ? right - left + 1 : 0;
}

}  // namespace

class Background : public testing::TestWithParam<bool> {};

TEST_P(Background, IsBlackOrReversedWhite)
{
    CSceneFixture scene;
    scene.Document.EnvironmentSettings.ReverseBackground = GetParam();
    scene.Render();
    const SPixel expected = GetParam() ? SPixel{255, 255, 255, 255} : SPixel{0, 0, 0, 255};
    // Everything above the status lines is background.
    EXPECT_EQ(scene.Gl.CountDiffering(0, 50, scene.Gl.Width(), scene.Gl.Height(), expected, 0), 0);
    EXPECT_EQ(scene.Gl.Pixel(0, 0).a, 255);
}
INSTANTIATE_TEST_SUITE_P(Reverse, Background, testing::Bool());

// Each camera option: the eye the renderer reports, and the markers (planet 1
// red at (0, 2, 1), planet 2 blue at (0, -2, -1)) where the camera maths put
// them. Planet 0 is green at (-20, 0, 0), moving along (2, 0, 0.1).
struct SCameraCase {
    const char* name;
    int lookFrom, lookAt, lookFromPlanet, lookAtPlanet;
    CVector3D view;
    CVector3D eye, at;          // expected camera
    int lookFromAfter, lookAtAfter;  // the settings after the frame
};

void PrintTo(const SCameraCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraOption : public testing::TestWithParam<SCameraCase> {};

TEST_P(CameraOption, PutsPlanetsWhereTheCameraMathsPredicts)
{
    const SCameraCase& c = GetParam();
    CSceneFixture scene;
    scene.Document.DrawingSettings.LightingAmbient = 1.0;  // planets show their plain colour
    CPlanet& rider = scene.AddPlanet({-20.0, 0.0, 0.0}, 0.5, Green);
    rider.Velocity = {2.0, 0.0, 0.1};
    scene.AddPlanet({0.0, 2.0, 1.0}, 0.3, Red);
    scene.AddPlanet({0.0, -2.0, -1.0}, 0.3, Blue);
    SViewControls& view = scene.Document.ViewControls;
    view.LookFromOption = c.lookFrom;
    view.LookAtOption = c.lookAt;
    view.LookFromPlanet = c.lookFromPlanet;
    view.LookAtPlanet = c.lookAtPlanet;
    view.ViewPosition = c.view;
    scene.Render();

    const CVector3D eye = scene.Renderer->GetEyePosition();
    EXPECT_NEAR((eye - c.eye).Length(), 0.0, 1e-9) << eye.x << " " << eye.y << " " << eye.z;
    EXPECT_EQ(view.LookFromPlanet, c.lookFromAfter);
    EXPECT_EQ(view.LookAtPlanet, c.lookAtAfter);
    int seen = 0;
    const std::pair<CVector3D, SPixel> markers[] = {
        {{0.0, 2.0, 1.0}, RedPixel}, {{0.0, -2.0, -1.0}, BluePixel}, {{-20.0, 0.0, 0.0}, GreenPixel}};
    for (const auto& [position, colour] : markers) {
        int x = 0, y = 0;
        if (c.lookFrom == 2 && colour.g == 255) continue;  // the ridden planet is not drawn
        if (!scene.Predict(c.eye, c.at, position, x, y)) continue;
        ++seen;
        EXPECT_GE(CountNear(scene.Gl, x, y, 1, colour), 5) << "marker at " << x << "," << y;
    }
    EXPECT_GE(seen, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CameraOption,
    testing::Values(
        SCameraCase{"AroundOriginAtOrigin", 1, 0, -1, -1, {15, 15, 15}, {15, 15, 15}, {0, 0, 0}, -1, -1},
        SCameraCase{"AroundPlanetAtPlanet", 1, 2, -1, 1, {15, 15, 15}, {15, 17, 16}, {0, 2, 1}, -1, 1},
        SCameraCase{"AtPlanetDefaultsToPlanet0", 1, 2, -1, -1, {15, 15, 15}, {-5, 15, 15}, {-20, 0, 0}, -1, 0},
        SCameraCase{"FromOriginAtPlanet", 0, 2, -1, 1, {15, 15, 15}, {0, 0, 0}, {0, 2, 1}, -1, 1},
        SCameraCase{"RidingAlongViewMirroredZ", 2, 1, 0, -1, {1, 0, 0.1}, {-20, 0, 0}, {-19, 0, -0.1}, 0, -1},
        SCameraCase{"RidingOutOfRangeDefaultsTo0", 2, 1, 7, -1, {1, 0, 0.1}, {-20, 0, 0}, {-19, 0, -0.1}, 0, -1},
        SCameraCase{"RidingAtItselfLooksAlongMotion", 2, 2, 0, 0, {15, 15, 15}, {-20, 0, 0},
                    {-20 + 10 * 2 / std::sqrt(4.01), 0, 10 * 0.1 / std::sqrt(4.01)}, 0, 0},
        SCameraCase{"RidingAlongMotion", 2, 3, 0, -1, {15, 15, 15}, {-20, 0, 0},
                    {-20 + 10 * 2 / std::sqrt(4.01), 0, 10 * 0.1 / std::sqrt(4.01)}, 0, -1},
        SCameraCase{"RidingAtAnotherPlanet", 2, 2, 0, 1, {15, 15, 15}, {-20, 0, 0}, {0, 2, 1}, 0, 1}),
    [](const testing::TestParamInfo<SCameraCase>& info) { return std::string(info.param.name); });

TEST(Planets, ALightSourceGlowsAndLightsItsNeighbourFromItsSide)
{
    const auto render = [](bool lightSource, CSceneFixture& scene) {
        scene.Document.ViewControls.ViewPosition = {0.0, -20.0, 0.0};  // looking along +y
        CPlanet& sun = scene.AddPlanet({0.0, 0.0, 0.0}, 1.0, SMaterial(1.0f, 1.0f, 0.0f, 1.0f));
        sun.LightSource = lightSource;
        scene.AddPlanet({3.0, 0.0, 0.0}, 1.0, SMaterial(1.0f, 1.0f, 1.0f, 1.0f));
        scene.Render();
    };
    CSceneFixture lit, unlit;
    render(true, lit);
    render(false, unlit);
    const CVector3D eye(0.0, -20.0, 0.0);
    int sx, sy, nearX, farX, ny;
    ASSERT_TRUE(lit.Predict(eye, {}, {0.0, 0.0, 0.0}, sx, sy));
    ASSERT_TRUE(lit.Predict(eye, {}, {3.0 - 0.7, -0.5, 0.0}, nearX, ny));  // neighbour, side facing the sun
    ASSERT_TRUE(lit.Predict(eye, {}, {3.0 + 0.7, -0.5, 0.0}, farX, ny));   // neighbour, far side
    const SPixel glow = lit.Gl.Pixel(sx, sy);
    EXPECT_GE(glow.r, 250);  // emission yellow plus the headlight
    EXPECT_GE(glow.g, 250);
    const SPixel unlitSun = unlit.Gl.Pixel(sx, sy);
    EXPECT_LE(unlitSun.r, 40);  // only the 0.1 ambient
    const SPixel nearSide = lit.Gl.Pixel(nearX, ny), farSide = lit.Gl.Pixel(farX, ny);
    const SPixel ambientOnly = unlit.Gl.Pixel(nearX, ny);
    EXPECT_GT(nearSide.g, 120);
    EXPECT_GT(nearSide.g, farSide.g + 60);
    EXPECT_NEAR(ambientOnly.g, 26, 4);  // 0.1 x white
    EXPECT_NEAR(farSide.g, 26, 10);
}

TEST(Planets, ASelectedPlanetIsThreeTimesLarger)
{
    int widths[2] = {0, 0};
    for (int selected : {-1, 0}) {
        CSceneFixture scene;
        scene.Document.ViewControls.ViewPosition = {0.0, -20.0, 0.0};
        scene.Document.DrawingSettings.LightingAmbient = 1.0;
        scene.Document.DrawingSettings.SelectedPlanet = selected;
        scene.AddPlanet({0.0, 0.0, 0.0}, 1.0, Red);
        scene.Render();
        widths[selected + 1] = RunWidth(scene.Gl, scene.Gl.Width() / 2, scene.Gl.Height() / 2);
    }
    ASSERT_GT(widths[0], 10);
    EXPECT_NEAR(static_cast<double>(widths[1]) / widths[0], 3.0, 0.15) << widths[0] << " " << widths[1];
}

// Culling hidden back faces and tessellating tiny spheres no finer than
// shows must not change the picture: near (large spheres, culling only) and
// far (tiny spheres, fewer slices).
class SphereDetail : public testing::TestWithParam<double> {};

TEST_P(SphereDetail, DrawsTheSamePixels)
{
    const auto render = [](bool detail, CSceneFixture& scene) {
        const double distance = GetParam();
        scene.Document.ViewControls.ViewPosition = CVector3D(6.0, -8.0, 5.0) * distance;
        scene.Document.DrawingSettings.SelectedPlanet = 2;
        scene.Renderer->SetSphereDetail(detail);
        CPlanet& sun = scene.AddPlanet({0.0, 0.0, 0.0}, 1.0, SMaterial(1.0f, 0.8f, 0.2f, 1.0f));
        sun.LightSource = true;
        for (int k = 0; k < 6; ++k) {
            CPlanet& p = scene.AddPlanet({3.0 * std::cos(k), 3.0 * std::sin(k), 0.3 * k - 1.0}, 0.2 + 0.1 * k,
                                         GreenMaterial);
            p.HasRings = k % 2 == 0;
            p.SphereResolution = 40.0 + 10.0 * k;
        }
        scene.Render();
    };
    CSceneFixture fast, full;
    render(true, fast);
    render(false, full);
    int differing = 0, inked = 0;
    for (int y = 0; y < full.Gl.Height(); ++y) {
        for (int x = 0; x < full.Gl.Width(); ++x) {
            const SPixel a = fast.Gl.Pixel(x, y), b = full.Gl.Pixel(x, y);
            inked += b.r + b.g + b.b > 0;
            const bool differs = std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8;
            differing += differs;
        }
    }
    EXPECT_GT(inked, 40);
    // Only single outline pixels may change: the rasteriser's edge rules at
    // silhouettes when back faces are culled, and, for spheres a few pixels
    // across, pixels whose centre lies within 1/8 pixel of the outline.
    const bool tiny = GetParam() > 1.0;
    EXPECT_LE(differing, tiny ? inked / 20 : inked / 200) << differing << " of " << inked;
}
INSTANTIATE_TEST_SUITE_P(Distances, SphereDetail, testing::Values(1.0, 8.0));

// In wireframe the slices and loops are the picture: the detail rule leaves
// wireframe spheres and rings alone, however small they are on screen.
TEST(Planets, WireframeSpheresAndRingsKeepEveryLine)
{
    for (const double distance : {1.0, 8.0}) {
        const auto render = [distance](bool detail, CSceneFixture& scene) {
            scene.Document.ViewControls.ViewPosition = CVector3D(6.0, -8.0, 5.0) * distance;
            scene.Document.DrawingSettings.WireframeMode = true;
            scene.Document.DrawingSettings.LightingAmbient = 1.0;
            scene.Renderer->SetSphereDetail(detail);
            for (int k = 0; k < 4; ++k) {
                CPlanet& p = scene.AddPlanet({3.0 * std::cos(k), 3.0 * std::sin(k), 0.0}, 0.3 + 0.2 * k, GreenMaterial);
                p.HasRings = true;
                p.SphereResolution = 50.0 + 15.0 * k;
            }
            scene.Render();
        };
        CSceneFixture withRule, without;
        render(true, withRule);
        render(false, without);
        int differing = 0, inked = 0;
        for (int y = 0; y < without.Gl.Height(); ++y) {
            for (int x = 0; x < without.Gl.Width(); ++x) {
                const SPixel a = withRule.Gl.Pixel(x, y), b = without.Gl.Pixel(x, y);
                inked += b.g > 0;
                differing += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        }
        EXPECT_GT(inked, 40) << distance;
        EXPECT_EQ(differing, 0) << "at distance " << distance << ", of " << inked << " inked pixels";
    }
}

// Taking up a system gives back what the last one made the renderer hold:
// the shape cache's lists and the scratch arrays; the next frame makes them
// again, and frames after it reuse them.
TEST(Memory, TakingUpASystemEmptiesTheShapeCacheAndTheScratchArrays)
{
    CSceneFixture scene;
    ASSERT_TRUE(scene.Gl.Ok());
    scene.Document.ViewControls.ViewPosition = {6.0, -8.0, 5.0};
    SDrawingSettings& drawing = scene.Document.DrawingSettings;
    drawing.TrailType = 3;  // curve trails: their net and strips live in the arena
    drawing.TrailLength = 200;
    for (int k = 0; k < 4; ++k) {
        CPlanet& p = scene.AddPlanet({3.0 * std::cos(k), 3.0 * std::sin(k), 0.0}, 0.3, GreenMaterial);
        p.HasRings = k % 2 == 0;
        p.SphereResolution = 30.0 + 10.0 * k;
        p.SetDrawTrail(true);
        for (int i = 0; i < 150; ++i) p.SetPosition({3.0 * std::cos(k + 0.02 * i), 3.0 * std::sin(k + 0.02 * i), 0.01 * i});
    }
    scene.Render();
    const CSceneRenderer& renderer = *scene.Renderer;
    EXPECT_GT(renderer.GetShapeCache().GetListCount(), 4u) << "spheres and rings come from lists";
    EXPECT_GT(renderer.GetShapeCache().GetByteCount(), 0u);
    EXPECT_EQ(renderer.GetFrameCounts().CurveTrails, 4u);
    ASSERT_FALSE(renderer.GetScratchArena().Curve.NetPoints.empty());

    // A second frame reuses the arrays of the first: no curve array moves.
    const float* net = renderer.GetScratchArena().Curve.NetPoints.data();
    const float* strips = renderer.GetScratchArena().Curve.StripVertices.data();
    const std::size_t lists = renderer.GetShapeCache().GetListCount();
    scene.Render();
    EXPECT_EQ(renderer.GetScratchArena().Curve.NetPoints.data(), net);
    EXPECT_EQ(renderer.GetScratchArena().Curve.StripVertices.data(), strips);
    EXPECT_EQ(renderer.GetShapeCache().GetListCount(), lists);
    const std::vector<std::uint8_t> before = scene.Gl.Pixels();

    scene.Renderer->TakeUpSystem();
    EXPECT_EQ(renderer.GetShapeCache().GetListCount(), 0u);
    EXPECT_EQ(renderer.GetShapeCache().GetByteCount(), 0u);
    EXPECT_EQ(renderer.GetScratchArena().GetCapacityBytes(), 0u);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    scene.Renderer->ClearReferenceFrames();
    scene.Render();
    EXPECT_EQ(renderer.GetShapeCache().GetListCount(), lists) << "the same shapes again";
    scene.Document.EnvironmentSettings.StarsDisplay = false;  // a new star field was drawn: compare without stars
    scene.Render();
    const std::vector<std::uint8_t> again = scene.Gl.Pixels();
    scene.Renderer->TakeUpSystem();
    scene.Render();
    EXPECT_TRUE(scene.Gl.Pixels() == again) << "lists made afresh draw the same picture";
    (void)before;
}

// A host that checks for OpenGL errors hears of those raised before the
// star pass, which reads and discards the error flag; a clean frame raises
// none.
TEST(GlErrors, ErrorsRaisedBeforeTheStarPassAreReported)
{
    CSceneFixture scene;
    ASSERT_TRUE(scene.Gl.Ok());
    std::vector<unsigned> reported;
    scene.Renderer->Environment.SetGlErrorReport([&](unsigned error) { reported.push_back(error); });
    scene.Document.EnvironmentSettings.StarsDisplay = true;
    scene.AddPlanet({0.0, 0.0, 0.0}, 1.0, GreenMaterial);
    scene.Render();  // the first frame builds the star list
    scene.Render();  // later ones call it
    EXPECT_TRUE(reported.empty());
    glEnable(0x7fff);  // no such capability: GL_INVALID_ENUM, raised before the frame's star pass
    scene.Render();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], unsigned{GL_INVALID_ENUM});
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    // Without a report the star pass still swallows the error.
    scene.Renderer->Environment.SetGlErrorReport(nullptr);
    glEnable(0x7fff);
    scene.Render();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_EQ(reported.size(), 1u);
}

// The shape cache keeps at most MaxLists lists and MaxBytes of them; past
// either bound it draws further shapes directly, and counts them, until it
// is emptied.
TEST(Memory, TheShapeCacheIsBoundedInCountAndInBytes)
{
    CSceneFixture scene;
    ASSERT_TRUE(scene.Gl.Ok());
    CShapeCache cache;
    for (int slices = 3; cache.GetListCount() < CShapeCache::MaxLists; ++slices)
        for (int stacks = 2; stacks < 12 && cache.GetListCount() < CShapeCache::MaxLists; ++stacks)
            cache.DrawUnitSphere(slices, stacks, GLU_FILL);
    EXPECT_EQ(cache.GetListCount(), CShapeCache::MaxLists);
    EXPECT_EQ(cache.GetDirectDrawCount(), 0u);
    cache.DrawUnitSphere(500, 400, GLU_LINE);  // one more form: drawn, not kept
    EXPECT_EQ(cache.GetListCount(), CShapeCache::MaxLists);
    EXPECT_EQ(cache.GetDirectDrawCount(), 1u);
    cache.Clear();
    EXPECT_EQ(cache.GetListCount(), 0u);
    EXPECT_EQ(cache.GetByteCount(), 0u);

    // A few outlines of hostile planes (up to 512 spokes and 204 rings) fill
    // the bytes long before the count.
    int kept = 0;
    for (int rings = 150; rings <= 204; ++rings) {
        const std::size_t lists = cache.GetListCount();
        cache.DrawDisk(CShapeCache::PlaneDiskShape, 0.0, 1.0, 512, rings, GLU_LINE);
        kept += cache.GetListCount() > lists;
        EXPECT_LE(cache.GetByteCount(), CShapeCache::MaxBytes);
    }
    EXPECT_GT(kept, 1);
    EXPECT_LT(cache.GetListCount(), 55u) << "the byte bound holds";
    EXPECT_EQ(cache.GetDirectDrawCount(), 55u - static_cast<std::size_t>(kept));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    cache.Clear();
    EXPECT_EQ(cache.GetDirectDrawCount(), 0u);
}

// Planes past a frame's bounds are drawn coarser by a common factor; the
// factor is worked out when the system is taken up, so a merge (fewer
// planets) does not change the planes' grids. The next system plans anew.
TEST(Planes, ThePlanOfCoarserPlanesHoldsUntilTheNextSystem)
{
    CSceneFixture scene;
    ASSERT_TRUE(scene.Gl.Ok());
    scene.Document.ViewControls.ViewPosition = {0.0, -12.0, 9.0};
    scene.Document.EnvironmentSettings.StarsDisplay = false;
    CSolarPlaneArray& planes = scene.Document.EnvironmentSettings.SolarPlanes;
    planes.RemoveAll();
    CSolarPlane plane;
    plane.Display = true;
    plane.Warp = true;
    plane.Resolution = 500;  // past the warp terms of the frame with 100 planets
    plane.Size = 8.0;
    planes.Add(plane);
    for (int i = 0; i < 100; ++i) {
        CPlanet& p = scene.AddPlanet({1000.0 + i, 0.0, 0.0}, 0.1, GreenMaterial);  // far: they dig nothing here
        p.Mass = 1.0;
    }
    scene.Document.Planets.UpdateLargestAbsMass();
    ASSERT_LT(SolarPlaneFramePlan(planes, 100).ResolutionScale, SolarPlaneFramePlan(planes, 40).ResolutionScale);
    scene.Renderer->TakeUpSystem();
    scene.Render();
    const std::vector<std::uint8_t> planned = scene.Gl.Pixels();
    ASSERT_GT(scene.Gl.CountDiffering(0, 0, scene.Gl.Width(), scene.Gl.Height(), {0, 0, 0, 255}), 500);

    scene.Document.Planets.RemoveAt(40, 60);  // as if they had merged away
    scene.Render();
    EXPECT_TRUE(scene.Gl.Pixels() == planned) << "the spokes stay where they were";

    scene.Renderer->TakeUpSystem();
    scene.Render();
    EXPECT_FALSE(scene.Gl.Pixels() == planned) << "a system of 40 planets gets finer planes";
}

TEST(Planets, TinySpheresGetOnlyTheSlicesTheirOutlineNeeds)
{
    const SSphereTessellation asked{28, 27};
    struct SCase {
        double pixels;
        int slices, stacks;
    } cases[] = {{-1.0, 28, 27}, {500.0, 28, 27}, {12.0, 22, 21}, {2.0, 9, 8}, {0.1, 3, 2}};
    for (const SCase& c : cases) {
        const SSphereTessellation t = DetailedTessellation(asked, c.pixels);
        EXPECT_EQ(t.Slices, c.slices) << c.pixels;
        EXPECT_EQ(t.Stacks, c.stacks) << c.pixels;
    }
}

TEST(Planets, ResolutionAndPixelSizesAreBoundedWhereTheyAreUsed)
{
    struct SCase {
        double resolution;
        int slices, stacks;
    } cases[] = {{0.0, 3, 2}, {50.0, 28, 27}, {100.0, 53, 52}, {-40.0, 3, 2},
                 {std::nan(""), 3, 2}, {1e12, 103, 102}};
    for (const SCase& c : cases) {
        const SSphereTessellation t = SphereTessellation(c.resolution);
        EXPECT_EQ(t.Slices, c.slices) << c.resolution;
        EXPECT_EQ(t.Stacks, c.stacks) << c.resolution;
    }
    EXPECT_EQ(BoundedPixelSize(2.5), 2.5f);
    EXPECT_EQ(BoundedPixelSize(1e30), static_cast<float>(MaxPixelSize));
    EXPECT_EQ(BoundedPixelSize(-3.0), 1.0f);
    EXPECT_EQ(BoundedPixelSize(std::nan("")), 1.0f);

    // A planet of absurd resolution draws at the bound, and the file's value
    // stays: the picture is that of the largest resolution the bound lets
    // through (200), which a slightly lower one (150) does not give.
    CSceneFixture scene;
    scene.Renderer->SetSphereDetail(false);  // no narrowing by the size on screen
    CPlanet& planet = scene.AddPlanet({0.0, 0.0, 0.0}, 1.0, GreenMaterial);
    auto picture = [&](double resolution) {
        scene.Document.Planets[0].SphereResolution = resolution;
        scene.Render();
        return scene.Gl.Pixels();
    };
    const std::vector<std::uint8_t> atBound = picture(200.0);
    const std::vector<std::uint8_t> lower = picture(150.0);
    planet.SphereResolution = 1e12;
    scene.Render();
    EXPECT_EQ(scene.Document.Planets[0].SphereResolution, 1e12);
    EXPECT_GT(scene.Gl.CountDiffering(0, 0, scene.Gl.Width(), scene.Gl.Height(), {0, 0, 0, 255}), 300);
    EXPECT_TRUE(scene.Gl.Pixels() == atBound);
    EXPECT_FALSE(scene.Gl.Pixels() == lower);
}

// With the rotating reference frame on, planet 0 is drawn at the origin and
// planet 1 towards +x, and what belongs to a planet (its arrow, the lamp of a
// light source) goes with it.
TEST(ReferenceFrame, PlanetsTheirArrowsAndLampsTurnWithTheFrame)
{
    CSceneFixture scene;
    SDrawingSettings& drawing = scene.Document.DrawingSettings;
    drawing.VectorsDisplayVelocity = true;
    drawing.VelocityScaling = 1.0;  // every arrow 0.5 x factor long
    drawing.VelocityScalingFactor = 8.0;
    scene.Document.ViewControls.RotatedReferenceFrame = true;
    scene.Document.ViewControls.ViewPosition = {0.0, -0.001, 20.0};  // looking down, +x to the right
    CPlanet& sun = scene.AddPlanet({5.0, 5.0, 0.0}, 1.0, SMaterial(1.0f, 1.0f, 0.0f, 1.0f));
    sun.LightSource = true;
    CPlanet& planet = scene.AddPlanet({5.0, 8.0, 0.0}, 0.6, SMaterial(1.0f, 1.0f, 1.0f, 1.0f));
    planet.Velocity = {0.0, 1.0, 0.0};  // along the line from planet 0: drawn along +x
    scene.AddPlanet({-30.0, -30.0, 0.0}, 0.1, GreenMaterial);
    scene.Renderer->UpdateReferenceFrame(false);
    scene.Render();

    const CVector3D eye(0.0, -0.001, 20.0);
    int x, y;
    ASSERT_TRUE(scene.Predict(eye, {}, {0.0, 0.0, 0.0}, x, y));
    EXPECT_GE(scene.Gl.Pixel(x, y).r, 250);  // the glowing sun at the origin
    // Planet 1 at (3, 0, 0): its side towards the sun is lit, the far side not.
    int nearX, nearY, farX, farY;
    ASSERT_TRUE(scene.Predict(eye, {}, {3.0 - 0.45, 0.0, 0.3}, nearX, nearY));
    ASSERT_TRUE(scene.Predict(eye, {}, {3.0 + 0.45, 0.0, 0.3}, farX, farY));
    EXPECT_GT(scene.Gl.Pixel(nearX, nearY).b, scene.Gl.Pixel(farX, farY).b + 60);
    // Its velocity arrow runs from (3, 0, 0) along +x: the cone, 4 long, is
    // widest 1.2 from the planet's centre.
    ASSERT_TRUE(scene.Predict(eye, {}, {3.0 + 1.6, 0.0, 0.0}, x, y));
    const SPixel arrow = scene.Gl.Pixel(x, y);
    EXPECT_GT(arrow.r, 60);
    EXPECT_LT(arrow.g, 20);
    // Nothing is left where planet 1 is in the unturned scene.
    ASSERT_TRUE(scene.Predict(eye, {}, {5.0, 8.0, 0.0}, x, y));
    EXPECT_EQ(scene.Gl.Pixel(x, y).r + scene.Gl.Pixel(x, y).g, 0);
}

// Field lines, contours and directions take their width from TrailSize,
// bounded like a trail's: a size that is not a number, zero or negative
// draws them exactly as TrailSize 1 does, and a huge one as the largest
// width, without an OpenGL error.
TEST(FieldPictures, AnyTrailSizeDrawsAsTheBoundedSize)
{
    for (const int type : {1, 2, 3}) {
        CSceneFixture scene;
        ASSERT_TRUE(scene.Gl.Ok());
        scene.Document.EnvironmentSettings.FieldVisualizationType = type;
        scene.Document.EnvironmentSettings.StarsDisplay = false;  // a new random field each system
        for (const double x : {-2.0, 2.0}) {
            CPlanet planet;
            planet.Mass = 1.0;
            planet.Radius = 0.3;
            planet.Position = {x, 0.0, 0.0};
            scene.Document.Planets.Add(planet);
        }
        const auto picture = [&](double size) {
            scene.Document.DrawingSettings.TrailSize = size;
            scene.Render();
            EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << "type " << type << ", size " << size;
            return scene.Gl.Pixels();
        };
        const std::vector<std::uint8_t> one = picture(1.0);
        const std::vector<std::uint8_t> widest = picture(MaxPixelSize);
        ASSERT_FALSE(one == widest) << "type " << type << ": the width shows";
        ASSERT_FALSE(one == picture(2.0)) << "type " << type;
        for (const double size : {std::nan(""), 0.0, -3.0})
            EXPECT_TRUE(picture(size) == one) << "type " << type << ", size " << size;
        EXPECT_TRUE(picture(1e9) == widest) << "type " << type;
    }
}
