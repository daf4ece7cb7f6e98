// The rotating reference frame.
#include <cmath>

#include "engine/reference_frame.h"
#include "tests/engine/engine_fixture.h"

namespace {

// angle is in degrees and is the turn that brings offset onto the x axis, so it has the opposite
// sign to the offset's own direction: (1, 1, 0) lies at 45 and needs -45.
struct SAngleCase {
    CVector3D offset;  // planet 1 - planet 0
    double angle;
    double tolerance;
};

class RecordedAngleTest : public ::testing::TestWithParam<SAngleCase> {};

TEST_P(RecordedAngleTest, TurnsPlanetOneOntoTheDirection)
{
    const SAngleCase& c = GetParam();
    CReferenceFrameHelper helper;
    // Planet 0 is kept off the origin so that only the difference of the two positions can give
    // the expected angle.
    const CVector3D p0(1, 2, 3);
    helper.RecordTransformation(p0, p0 + c.offset, 1.0);
    ASSERT_EQ(helper.GetSize(), 1u);
    EXPECT_NEAR(helper[0].Angle, c.angle, c.tolerance);
    ExpectNear(helper[0].Axis, {0, 0, 1}, 0.0);
}

// The z part of an offset has no influence: (1, -1, 0.5) still gives 45. Straight along z there is
// no direction in the xy plane, and the angle is exactly 0.
INSTANTIATE_TEST_SUITE_P(Cases, RecordedAngleTest,
                         ::testing::Values(SAngleCase{{0, 1, 0}, -90, 1e-5}, SAngleCase{{1, 1, 0}, -45, 1e-5},
                                           SAngleCase{{0, -1, 0}, 90, 1e-5}, SAngleCase{{1, -1, 0.5}, 45, 1e-5},
                                           SAngleCase{{0, 0, 1}, 0, 0.0}, SAngleCase{{-1, 0, 0}, 180, 1e-5},
                                           SAngleCase{{1, 0, 0}, 0, 1e-5}));

TEST(ReferenceFrame, MapsPlanetsIntoTheFrame)
{
    CReferenceFrameHelper helper;
    helper.Enabled = true;
    // The last argument scales the translation: -2 * (1, 2, 3) = (-2, -4, -6). The angle stops
    // just short of -90, hence the strict comparison beside the near one.
    helper.RecordTransformation({1, 2, 3}, {1, 3, 3}, 2.0);
    ExpectNear(helper[0].Translation, {-2, -4, -6}, 0.0);
    EXPECT_GT(helper[0].Angle, -90.0);
    EXPECT_NEAR(helper[0].Angle, -90.0, 1e-5);
    // This is planet 1 in scaled coordinates, 2 * (1, 3, 3). Translated it is (0, 2, 0), and the
    // turn by -90 puts it at (2, 0, 0). An angle error of 1e-5 degrees at distance 2 is about
    // 3.5e-7, so 1e-6 is allowed.
    CVector3D p1(2, 6, 6);
    helper.ApplyToPoint(0, p1);
    ExpectNear(p1, {2, 0, 0}, 1e-6);
    CVector3D p0(2, 4, 6);
    helper.ApplyLatestToPoint(p0);
    ExpectNear(p0, {0, 0, 0}, 1e-15);
}

TEST(ReferenceFrame, GuardsLeaveThePointUnchanged)
{
    CReferenceFrameHelper helper;
    helper.RecordTransformation({1, 0, 0}, {1, 1, 0}, 1.0);
    const CVector3D original(3, 4, 5);
    CVector3D p = original;
    helper.ApplyToPoint(0, p);  // disabled
    helper.ApplyLatestToPoint(p);
    ExpectNear(p, original, 0.0);
    helper.Enabled = true;
    // Only index 0 is recorded, so these lie before the list, one past its end and far beyond it.
    for (std::int64_t k : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{1000}}) {
        helper.ApplyToPoint(k, p);
        ExpectNear(p, original, 0.0);
    }
    CReferenceFrameHelper empty;
    empty.Enabled = true;
    empty.ApplyLatestToPoint(p);
    ExpectNear(p, original, 0.0);
}

TEST(ReferenceFrame, SetReferenceAxis)
{
    CReferenceFrameHelper helper;
    EXPECT_TRUE(helper.SetReferenceAxis({0, 3, 4}));
    ExpectNear(helper.ReferenceAxis, {0, 0.6, 0.8}, 1e-16);
    // A zero vector has no direction: the call reports false and puts the axis back to z instead
    // of keeping the previous one.
    EXPECT_FALSE(helper.SetReferenceAxis({0, 0, 0}));
    ExpectNear(helper.ReferenceAxis, {0, 0, 1}, 0.0);
}

TEST(ReferenceFrame, UpdateRecordsOnlyWithThreePlanets)
{
    SEngineFixture f;
    CReferenceFrameHelper helper;
    helper.Enabled = true;
    f.AddPlanet(1, {0, 0, 0});
    f.AddPlanet(1, {1, 0, 0}, {0, 1, 0});
    helper.UpdateFromPlanets(f.Document.Planets, 1.0, false, 100);
    EXPECT_TRUE(helper.IsEmpty());
    CVector3D p(1, 2, 3);
    helper.ApplyLatestToPoint(p);
    ExpectNear(p, {1, 2, 3}, 0.0);

    f.AddPlanet(1, {7, 7, 7});
    helper.UpdateFromPlanets(f.Document.Planets, 1.0, false, 100);
    helper.UpdateFromPlanets(f.Document.Planets, 1.0, false, 100);
    EXPECT_EQ(helper.GetSize(), 2u);
    ExpectNear(helper.ReferenceAxis, {0, 0, 1}, 0.0);

    // A reset empties the list and takes the frame from planets 0 and 1.
    helper.UpdateFromPlanets(f.Document.Planets, 1.0, true, 100);
    // The resetting call also records, so one entry remains. The axis equals relative velocity
    // cross offset: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_EQ(helper.GetSize(), 1u);
    EXPECT_EQ(helper.GetRecordedCount(), 1u);
    ExpectNear(helper.ReferenceAxis, {0, 0, -1}, 0.0);
    ExpectNear(helper.ReferenceDirection, {1, 0, 0}, 0.0);

    // With two planets a reset only empties the list.
    f.Document.Planets.RemoveAt(2);
    helper.SetReferenceAxis({1, 0, 0});
    helper.UpdateFromPlanets(f.Document.Planets, 1.0, true, 100);
    EXPECT_TRUE(helper.IsEmpty());
    ExpectNear(helper.ReferenceAxis, {1, 0, 0}, 0.0);
}

// However long a system runs, the list holds a bounded number of
// transformations and each keeps its recorded index.
TEST(ReferenceFrame, ListIsBoundedAndIndicesKeepTheirMeaning)
{
    SEngineFixture f;
    f.AddPlanet(1, {0, 0, 0});
    f.AddPlanet(1, {1, 0, 0});
    f.AddPlanet(1, {0, 5, 0});
    CReferenceFrameHelper helper;
    helper.Enabled = true;
    const std::size_t keep = 300;
    std::size_t largest = 0;
    for (int step = 0; step < 20000; ++step) {
        // Both planets move together, so the offset stays (1, 0, 0) and only the translation tells
        // one step from another.
        f.Planet(0).SetPosition({static_cast<double>(step), 0, 0});
        f.Planet(1).SetPosition({static_cast<double>(step) + 1, 0, 0});
        helper.UpdateFromPlanets(f.Document.Planets, 1.0, false, keep);
        largest = std::max(largest, helper.GetSize());
    }
    // The recorded count includes dropped entries, while the size may exceed keep by a bounded
    // surplus.
    EXPECT_EQ(helper.GetRecordedCount(), 20000u);
    EXPECT_GE(helper.GetSize(), keep);
    EXPECT_LE(largest, keep + 1024 + 1);
    // Transformation k translates by -k: recorded indices survive the drops.
    for (std::int64_t k : {std::int64_t{19999}, std::int64_t{19999 - 299}}) {
        // Find takes the recorded index, not the place in the list. 19999 - 299 = 19700 is the
        // oldest of the last 300 and must still be there.
        const STransformation* t = helper.Find(k);
        ASSERT_NE(t, nullptr) << k;
        EXPECT_EQ(t->Translation.x, -static_cast<double>(k));
    }
    EXPECT_EQ(helper.Find(5), nullptr);  // long dropped
    EXPECT_EQ(helper.Find(20000), nullptr);
    helper.Clear();
    EXPECT_EQ(helper.GetRecordedCount(), 0u);
}

}  // namespace
