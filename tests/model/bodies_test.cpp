/*
 * Checks starting values of planets and solar planes, where a planet keeps its current position,
 * and what copying and assignment carry over in planets and their collections. While the trail is
 * on, a new position is added to PositionHistory; while it is off, it goes straight to Position,
 * and CurrentPosition gives the right one in both cases. The tests build their own objects, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "model/planet_array.h"
#include "model/solar_plane.h"

namespace {

TEST(Planet, Defaults)
{
    const CPlanet p;
    EXPECT_EQ(p.Name, "planet");
    EXPECT_EQ(p.CurrentPosition(), CVector3D());
    EXPECT_TRUE(p.PositionHistory.IsEmpty());
    EXPECT_TRUE(p.DrawTrail);
    EXPECT_EQ(p.Color, GreenMaterial);
    EXPECT_EQ(p.Orientation, CVector3D(1, 1, 6));
    EXPECT_EQ(p.SphereResolution, 50);
}

TEST(Planet, PositionRuleAsTheReaderUsesIt)
{
    CPlanet p;
    p.SetPosition({1, 2, 3});
    EXPECT_EQ(p.PositionHistory.GetSize(), 1u);
    EXPECT_EQ(p.CurrentPosition(), CVector3D(1, 2, 3));
    EXPECT_EQ(p.Position, CVector3D());  // stale while the history has entries

    // The flag is already true by default, yet the call still has an effect: it moves the position
    // from the history into Position and empties the history.
    p.SetDrawTrail(true);
    EXPECT_EQ(p.Position, CVector3D(1, 2, 3));
    EXPECT_TRUE(p.PositionHistory.IsEmpty());
    EXPECT_EQ(p.PositionHistory.GetCapacity(), 0u);  // storage released
    EXPECT_EQ(p.CurrentPosition(), CVector3D(1, 2, 3));

    p.SetDrawTrail(false);
    p.SetPosition({4, 5, 6});
    EXPECT_EQ(p.Position, CVector3D(4, 5, 6));
    EXPECT_TRUE(p.PositionHistory.IsEmpty());
}

TEST(Planet, TwoPositionsWithTrailKeepBoth)
{
    CPlanet p;
    p.SetPosition({1, 0, 0});
    p.SetPosition({2, 0, 0});
    EXPECT_EQ(p.PositionHistory.GetSize(), 2u);
    EXPECT_EQ(p.CurrentPosition(), CVector3D(2, 0, 0));
}

// With no history there is no entry to take over, so the position set directly must survive the
// switch.
TEST(Planet, SetDrawTrailOnEmptyHistoryChangesOnlyTheFlag)
{
    CPlanet p;
    p.Position = {7, 8, 9};
    p.SetDrawTrail(false);
    EXPECT_FALSE(p.DrawTrail);
    EXPECT_EQ(p.Position, CVector3D(7, 8, 9));
}

TEST(Planet, CopyIsDeep)
{
    CPlanet p;
    p.Charge = -2.5;
    p.SetPosition({1, 0, 0});
    p.SetPosition({2, 0, 0});
    p.SetPosition({3, 0, 0});
    CPlanet copy(p);
    // Changing the original after the copy shows whether storage is shared: a shallow copy would
    // read {9, 9, 9} here, not {1, 0, 0}.
    p.PositionHistory[0] = {9, 9, 9};
    ASSERT_EQ(copy.PositionHistory.GetSize(), 3u);
    EXPECT_EQ(copy.PositionHistory[0], CVector3D(1, 0, 0));
    EXPECT_EQ(copy.CurrentPosition(), CVector3D(3, 0, 0));
    EXPECT_EQ(copy.Charge, -2.5);
    EXPECT_EQ(copy.PositionHistory.GetGrowBy(), CPlanet::HistoryGrowBy);
}

TEST(PlanetArray, LargestAbsMass)
{
    CPlanetArray planets;
    planets.UpdateLargestAbsMass();
    EXPECT_EQ(planets.LargestAbsMass, 0);
    // The masses are chosen so that 5 is both the plain maximum and the last value; only comparing
    // absolute values gives 7. The empty array above gives 0.
    for (double m : {3.0, -7.0, 5.0}) {
        CPlanet p;
        p.Mass = m;
        planets.Add(p);
    }
    planets.UpdateLargestAbsMass();
    EXPECT_EQ(planets.LargestAbsMass, 7);
}

TEST(PlanetArray, AssignmentKeepsTheTargetsCollisionCount)
{
    CPlanetArray source;
    source.Add(CPlanet());
    source.CollisionCount = 4;
    source.LargestAbsMass = 12;
    CPlanetArray target;
    target.Add(CPlanet());
    target.Add(CPlanet());
    // The target starts with two planets and ends with one, so assignment replaces elements and
    // does not append. LargestAbsMass comes along, while the source's count of 4 does not.
    target = source;
    EXPECT_EQ(target.GetSize(), 1u);
    EXPECT_EQ(target.CollisionCount, 0);
    EXPECT_EQ(target.LargestAbsMass, 12);
}

TEST(TestParticleSet, DefaultsAndAssignment)
{
    CTestParticleSet empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetXRange(), CVector3D());
    EXPECT_EQ(empty.CollisionCount, 0);

    CTestParticleSet source;
    source.Add(CPlanet());
    source.SetYRange({1, 2, 3});
    source.CollisionCount = 2;
    CTestParticleSet target;
    // Same rule as for CPlanetArray: the elements and the range are taken over, the collision
    // count is not.
    target = source;
    EXPECT_EQ(target.GetSize(), 1u);
    EXPECT_EQ(target.GetYRange(), CVector3D(1, 2, 3));
    EXPECT_EQ(target.CollisionCount, 0);
}

TEST(SolarPlane, Defaults)
{
    const CSolarPlane plane;
    EXPECT_EQ(plane.Normal, CVector3D(0, 0, 1));
    EXPECT_FALSE(plane.Display);
    EXPECT_EQ(plane.Size, 10);
    EXPECT_EQ(plane.Resolution, 48);
    EXPECT_TRUE(plane.Disk);
    EXPECT_FALSE(plane.Warp);
    EXPECT_TRUE(plane.WarpOutOfPlane);
}

}  // namespace
