// Trails: which history entries a walk selects, and how they look.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "render/knot_vector.h"
#include "render/trails.h"
#include "tests/render/scene_fixture.h"

namespace {

struct SWalkCase {
    const char* name;
    int entries;
    std::size_t offset;
    int skip, length;
    bool stationary;
    std::vector<std::pair<int, int>> expected;  // (stored index, age), newest first
};

void PrintTo(const SWalkCase& c, std::ostream* os)
{
    *os << c.name;
}

CPlanet PlanetWithHistory(int entries, std::size_t offset)
{
    CPlanet planet;
    for (int i = 0; i < entries; ++i) planet.SetPosition({static_cast<double>(i), 0.0, 0.0});
    planet.HistoryOffset = offset;
    return planet;
}

}  // namespace

class TrailWalk : public testing::TestWithParam<SWalkCase> {};

TEST_P(TrailWalk, SelectsTheEntriesItShould)
{
    const SWalkCase& c = GetParam();
    const CPlanet planet = PlanetWithHistory(c.entries, c.offset);
    std::vector<std::pair<int, int>> visited;
    WalkTrail(planet, c.skip, c.length, c.stationary, [&](std::int64_t i, std::int64_t t) {
        visited.emplace_back(static_cast<int>(i), static_cast<int>(t));
    });
    EXPECT_EQ(visited, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrailWalk,
    testing::Values(
        SWalkCase{"VisitsLengthPlusOne", 10, 0, 0, 3, true, {{9, 0}, {8, 1}, {7, 2}, {6, 3}}},
        SWalkCase{"StopsAtTheOldest", 3, 0, 0, 500, true, {{2, 0}, {1, 1}, {0, 2}}},
        SWalkCase{"MovingPatternFromTheNewest", 10, 0, 2, 9, false, {{9, 0}, {6, 3}, {3, 6}, {0, 9}}},
        SWalkCase{"StationaryPatternKeepsIndices", 10, 0, 2, 9, true, {{9, 0}, {6, 3}, {3, 6}, {0, 9}}},
        SWalkCase{"StationaryNewestAlwaysDrawn", 11, 0, 2, 10, true, {{10, 0}, {9, 1}, {6, 4}, {3, 7}, {0, 10}}},
        // Dropped entries count: stored 0 is full index 4, so 5 (full 9) and 2 (full 6) are kept.
        SWalkCase{"StationaryUsesTheFullIndex", 8, 4, 2, 7, true, {{7, 0}, {5, 2}, {2, 5}}},
        SWalkCase{"SkipMinusOneSelectsEverything", 4, 0, -1, 10, true, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        SWalkCase{"SkipMinusOneMoving", 3, 0, -1, 10, false, {{2, 0}, {1, 1}, {0, 2}}},
        SWalkCase{"HugeSkipKeepsTheNewest", 5, 0, INT_MAX, 10, true, {{4, 0}, {0, 4}}},
        SWalkCase{"NegativeLengthDrawsNothing", 5, 0, 0, -3, true, {}}),
    [](const testing::TestParamInfo<SWalkCase>& info) { return std::string(info.param.name); });

TEST(TrailWalkBound, AHugeTrailLengthVisitsAtMostTheBound)
{
    const CPlanet planet = PlanetWithHistory(static_cast<int>(MaxTrailPoints) + 500, 0);
    std::int64_t visited = 0;
    WalkTrail(planet, 0, INT_MAX, true, [&](std::int64_t, std::int64_t) { ++visited; });
    EXPECT_EQ(visited, MaxTrailPoints);
}

TEST(KnotVector, IsClampedWithDoubledInteriorKnots)
{
    struct SCase {
        int points;
        std::vector<float> knots;
    } cases[] = {
        {4, {0, 0, 0, 0, 1, 1, 1, 1}},
        {5, {0, 0, 0, 0, static_cast<float>(1 / 1.5), 1, 1, 1, 1}},
        {6, {0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1}},
        {7, {0, 0, 0, 0, 0.4f, 0.4f, 0.8f, 1, 1, 1, 1}},
    };
    for (const SCase& c : cases) {
        std::vector<float> out(static_cast<std::size_t>(c.points + 4), -1.0f);
        MakeKnotVector(c.points + 4, out.data());
        EXPECT_EQ(out, c.knots) << c.points;
    }
}

// A trail along x seen from -y: its brightness on black is its alpha.
struct STrailLook {
    const char* name;
    int type;
    bool fade;
    int skip;
};

void PrintTo(const STrailLook& c, std::ostream* os)
{
    *os << c.name;
}

class TrailLook : public testing::TestWithParam<STrailLook> {};

TEST_P(TrailLook, AlphaFallsWithAge)
{
    const STrailLook& c = GetParam();
    CSceneFixture scene;
    SDrawingSettings& drawing = scene.Document.DrawingSettings;
    scene.Document.ViewControls.ViewPosition = {0.0, -20.0, 0.0};
    drawing.TrailType = c.type;
    drawing.TrailFade = c.fade;
    drawing.TrailLength = 50;
    drawing.TrailSize = 3.0;
    drawing.TrailNumPointsToSkip = c.skip;
    CPlanet planet;  // radius 0: only the trail shows
    planet.Color = SMaterial(1.0f, 1.0f, 1.0f, 1.0f);
    // 61 entries from x = 10 (oldest) to x = -8 (newest); the trail covers the newest 51.
    for (int i = 0; i <= 60; ++i) planet.SetPosition({10.0 - 0.3 * i, 0.0, 0.0});
    scene.Document.Planets.Add(planet);
    scene.Render();

    const CVector3D eye(0.0, -20.0, 0.0);
    double previous = 256.0;
    for (int age : {5, 15, 25, 35, 45}) {
        const double x = -8.0 + 0.3 * age;
        int px, py;
        ASSERT_TRUE(scene.Predict(eye, {}, {x, 0.0, 0.0}, px, py));
        // The brightest pixel across the line (smooth lines shade their edges).
        SPixel p;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const SPixel q = scene.Gl.Pixel(px + dx, py + dy);
                if (q.g > p.g) p = q;
            }
        }
        const double expected = c.fade ? 255.0 * (1.0 - age / 50.0) : 255.0;
        EXPECT_NEAR(p.g, expected, 30.0) << "age " << age << " at " << px << "," << py << " " << p.r << " " << p.g << " " << p.b;
        EXPECT_EQ(p.r, p.g);  // white, scaled by alpha
        if (c.fade) {
            EXPECT_LT(p.g, previous);
        }
        previous = p.g;
    }
    // Beyond the oldest drawn entry (age 50) there is no trail.
    int px, py;
    ASSERT_TRUE(scene.Predict(eye, {}, {-8.0 + 0.3 * 55, 0.0, 0.0}, px, py));
    EXPECT_EQ(scene.Gl.Pixel(px, py).g, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TrailLook,
    testing::Values(STrailLook{"LineFading", 0, true, 0}, STrailLook{"LineSolid", 0, false, 0},
                    STrailLook{"PointsFading", 1, true, 4}, STrailLook{"PointsAgainFading", 2, true, 4}),
    [](const testing::TestParamInfo<STrailLook>& info) { return std::string(info.param.name); });

TEST(TrailLook, CurveTrailsAndUnknownTypes)
{
    struct SCase {
        int type;
        int entries;
        bool drawn;
    } cases[] = {{3, 60, true}, {3, 3, false}, {4, 60, false}, {9, 60, false}, {-1, 60, false}};
    for (const SCase& c : cases) {
        CSceneFixture scene;
        scene.Document.ViewControls.ViewPosition = {0.0, -20.0, 0.0};
        scene.Document.DrawingSettings.TrailType = c.type;
        scene.Document.DrawingSettings.TrailSize = 3.0;
        CPlanet planet;
        planet.Color = SMaterial(1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < c.entries; ++i) planet.SetPosition({-6.0 + 0.2 * i, 0.0, 0.0});
        scene.Document.Planets.Add(planet);
        scene.Render();
        const int inked = scene.Gl.CountDiffering(0, 50, 320, 240, {0, 0, 0, 255}, 30);
        if (c.drawn) {
            EXPECT_GT(inked, 100) << c.type;
        } else {
            EXPECT_EQ(inked, 0) << c.type;
        }
    }
}

// A planet on a circle about planet 0 stands still in the rotating frame:
// its whole trail is drawn where the planet is, and none of it along the
// circle it has run, even though its history began one entry before the
// frames did (a position named without DrawTrail).
TEST(TrailLook, TrailsFollowTheRotatingFrameStepByStep)
{
    for (bool rotated : {false, true}) {
        CSceneFixture scene;
        scene.Document.ViewControls.ViewPosition = {0.0, -0.001, 20.0};  // looking down, +x to the right
        scene.Document.ViewControls.RotatedReferenceFrame = rotated;
        scene.Document.DrawingSettings.TrailSize = 3.0;
        scene.Document.DrawingSettings.TrailType = 1;
        for (int k = 0; k < 3; ++k) {
            CPlanet planet;  // radius 0: only trails show
            planet.Color = SMaterial(1.0f, 1.0f, 1.0f, 1.0f);
            planet.DrawTrail = k == 1;
            scene.Document.Planets.Add(planet);
        }
        CPlanetArray& planets = scene.Document.Planets;
        const auto place = [&](double angle) {
            planets[0].SetPosition({0.0, 0.0, 0.0});
            planets[1].SetPosition({3.0 * std::cos(angle), 3.0 * std::sin(angle), 0.0});
            planets[2].SetPosition({-40.0, 0.0, 0.0});
        };
        place(0.0);  // the extra first entry
        for (int step = 1; step <= 60; ++step) {
            place(0.025 * step);
            scene.Renderer->UpdateReferenceFrame(false);
        }
        scene.Render();
        const CVector3D eye(0.0, -0.001, 20.0);
        int x, y;
        ASSERT_TRUE(scene.Predict(eye, {}, {3.0 * std::cos(0.75), 3.0 * std::sin(0.75), 0.0}, x, y));
        const int blackOnArc = 25 - scene.Gl.CountDiffering(x - 2, y - 2, x + 3, y + 3, {0, 0, 0, 255}, 40);
        const int inked = scene.Gl.CountDiffering(0, 50, 320, 240, {0, 0, 0, 255}, 40);
        if (rotated) {
            EXPECT_EQ(blackOnArc, 25);  // nothing along the circle
            ASSERT_TRUE(scene.Predict(eye, {}, {3.0, 0.0, 0.0}, x, y));
            EXPECT_GT(scene.Gl.Pixel(x, y).r, 200);  // the trail piled up at (3, 0, 0)
            const int nearPoint = scene.Gl.CountDiffering(x - 4, y - 4, x + 5, y + 5, {0, 0, 0, 255}, 40);
            EXPECT_EQ(inked, nearPoint);  // and nowhere else
        } else {
            EXPECT_LT(blackOnArc, 25);  // the arc is drawn
            EXPECT_GT(inked, 100);
        }
    }
}
