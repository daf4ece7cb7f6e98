// Position histories stay bounded however long a system runs, and the kept
// entries keep their full indices through HistoryOffset.
#include <limits>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

// Steps small systems many times and checks that position histories are trimmed without losing
// track of which step an entry belongs to. The main test keeps its own full path beside the
// engine's history and compares the two: entry j of the history must equal path entry j +
// HistoryOffset. Each case gives a trail length, the history length to keep for it, the steps to
// run and the storage limit.
struct SHistoryCase {
    std::int32_t trailLength;
    // TrailLength + 1 entries, but at least 1 and at most MaxKeptHistory: 500 gives 501 and -7
    // gives 1.
    std::size_t kept;      // KeptHistoryLength
    int steps;
    std::size_t capacity;  // largest storage allowed, in entries
};

class HistoryBoundTest : public ::testing::TestWithParam<SHistoryCase> {};

TEST_P(HistoryBoundTest, KeepsTheNewestEntriesWithTheirIndices)
{
    const SHistoryCase& c = GetParam();
    EXPECT_EQ(KeptHistoryLength(c.trailLength), c.kept);
    SEngineFixture f;
    f.Document.DrawingSettings.TrailLength = c.trailLength;
    f.AddPlanet(1, {0, 0, 0}, {0, -0.5, 0});
    f.AddPlanet(1, {1, 0, 0}, {0, 0.5, 0});
    std::vector<CVector3D> path{f.Planet(1).CurrentPosition()};
    std::size_t largestCapacity = 0;
    for (int i = 0; i < c.steps; ++i) {
        f.Engine.Step(0.001);
        path.push_back(f.Planet(1).CurrentPosition());
        // Taken after every step, since storage could grow and shrink again before the run ends.
        largestCapacity = std::max(largestCapacity, f.Planet(1).PositionHistory.GetCapacity());
    }
    const CPlanet& planet = f.Planet(1);
    const std::size_t size = planet.PositionHistory.GetSize();
    EXPECT_EQ(planet.HistoryOffset + size, path.size());
    EXPECT_GE(size, std::min(c.kept, path.size()));
    EXPECT_LE(largestCapacity, c.capacity);
    for (std::size_t j = 0; j < size; ++j)
        ASSERT_EQ(planet.PositionHistory[j], path[j + planet.HistoryOffset]) << j;
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryBoundTest,
                         ::testing::Values(SHistoryCase{500, 501, 30000, 5000}, SHistoryCase{0, 1, 12000, 5000},
                                           SHistoryCase{-7, 1, 12000, 5000}, SHistoryCase{9000, 9001, 40000, 15000},
                                           // A file's huge TrailLength is kept as read but bounds nothing.
                                           SHistoryCase{std::numeric_limits<std::int32_t>::max(), MaxKeptHistory,
                                                        200000, 85000}));

TEST(History, BounceEntriesCountInTheFullIndex)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 1;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    f.Document.DrawingSettings.TrailLength = 10;
    f.AddPlanet(1, {0, 0, 0}, {1, 0, 0}, 1);
    f.AddPlanet(1, {1.5, 0, 0}, {-1, 0, 0}, 1);
    f.Engine.Step(0.001);  // bounce entry plus step entry
    EXPECT_EQ(f.Planet(0).PositionHistory.GetSize(), 3u);
    for (int i = 0; i < 9000; ++i) f.Engine.Step(0.001);
    // The 3 entries after the first step plus one for each of 9000 more. The pair still overlaps
    // after that first step, as 1 + 1 > about 1.5, so bouncing again while the planets separate
    // would raise the count.
    EXPECT_EQ(f.Planet(0).HistoryOffset + f.Planet(0).PositionHistory.GetSize(), 9003u);
    EXPECT_LE(f.Planet(0).PositionHistory.GetCapacity(), 5000u);
}

}  // namespace
