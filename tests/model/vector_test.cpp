/*
 * Checks the vector arithmetic, the small numeric helpers and the array template. Rotations go
 * through a single-precision pi, so their results are slightly off the exact ones, and several
 * tests pin down that deviation as well as the rough result. Zero and near-zero vectors are tried
 * throughout, since each operation has its own rule for them. Tolerances therefore differ from
 * test to test and should not be widened without thought.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/array.h"
#include "model/color.h"
#include "model/vector3d.h"

namespace {

// Compares each component by itself, so a failure shows which one is off.
void ExpectNear(const CVector3D& actual, const CVector3D& expected, double tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(NearZero, BoundsAreExclusive)
{
    EXPECT_TRUE(IsNearZero(0.0));
    EXPECT_TRUE(IsNearZero(9.99e-14));
    EXPECT_TRUE(IsNearZero(-9.99e-14));
    EXPECT_FALSE(IsNearZero(1e-13));
    EXPECT_FALSE(IsNearZero(-1e-13));
}

TEST(Vector, NormalizeGuardsNearZeroLengths)
{
    CVector3D v(3, 4, 0);
    EXPECT_TRUE(v.Normalize());
    ExpectNear(v, {0.6, 0.8, 0}, 1e-15);

    // A length of 1e-14 is below the near-zero bound of 1e-13, so Normalize reports false and
    // leaves the vector as it was.
    CVector3D tiny(1e-14, 0, 0);
    EXPECT_FALSE(tiny.Normalize());
    EXPECT_EQ(tiny, CVector3D(1e-14, 0, 0));

    CVector3D zero;
    EXPECT_FALSE(zero.Normalize());
    EXPECT_EQ(zero, CVector3D());
}

TEST(Vector, AngleToHandlesZeroAndRoundingPastOne)
{
    EXPECT_EQ(CVector3D(1, 0, 0).AngleTo({0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(CVector3D(1, 0, 0).AngleTo({-2, 0, 0}), M_PI);
    // Parallel vectors whose computed cosine rounds just above 1.
    const CVector3D a(0.1, 0.2, 0.3);
    const double angle = a.AngleTo(a * 3.0);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, 0.0, 1e-7);
}

TEST(Vector, CrossIsRightHanded)
{
    EXPECT_EQ(CVector3D(1, 0, 0).Cross({0, 1, 0}), CVector3D(0, 0, 1));
    EXPECT_EQ(CVector3D(0, 1, 0).Cross({0, 0, 1}), CVector3D(1, 0, 0));
}

TEST(Vector, RotateAboutUsesSinglePrecisionPi)
{
    CVector3D v(1, 0, 0);
    v.RotateAbout({0, 0, 5}, 90);
    // The allowance of 5e-8 covers the error from the rounded pi, about 4.4e-8 for a quarter turn.
    ExpectNear(v, {0, 1, 0}, 1e-12 + 5e-8);
    EXPECT_NEAR(v.x, std::cos(PI_SINGLE / 2), 1e-15);  // about -4.4e-8, not 0
    EXPECT_LT(v.x, -4e-8);

    CVector3D w(1, 0, 0);
    w.RotateAbout({0, 0, 5}, -90);
    ExpectNear(w, {0, -1, 0}, 1e-7);

    // A near-zero axis is used unnormalised: the rotation degenerates to a scale by cos.
    CVector3D u(1, 0, 0);
    u.RotateAbout({0, 0, 0}, 60);
    ExpectNear(u, {std::cos(DegreesToRadians(60)), 0, 0}, 1e-15);
}

struct RemoveCase {
    CVector3D v, direction, expected;
    // Cases can widen this where the rounded pi also shows in a component whose expected value is
    // written as exact.
    double tolerance = 1e-12;
};

class RemoveComponentAlong : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveComponentAlong, FollowsTheRotationRoute)
{
    CVector3D v = GetParam().v;
    v.RemoveComponentAlong(GetParam().direction);
    ExpectNear(v, GetParam().expected, GetParam().tolerance);
}

// The -4.371139e-8 is the cosine of half the single-precision pi, the trace that a quarter turn
// leaves along the direction. A zero direction gives the zero vector, unlike MirrorAbout, which
// then keeps its input.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveComponentAlong, testing::Values(
    RemoveCase{{1, 1, 0}, {2, 0, 0}, {-4.371139e-8, 1, 0}, 1e-7},
    RemoveCase{{0, 1, 0}, {1, 0, 0}, {-4.371139e-8, 1, 0}},
    RemoveCase{{3, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
    RemoveCase{{5, -2, 1}, {0, 0, 0}, {0, 0, 0}},
    RemoveCase{{0, 0, 0}, {1, 2, 3}, {0, 0, 0}}));

TEST(Vector, RemoveComponentAlongIsPerpendicularToRoundingOfPi)
{
    CVector3D v(2, -1, 3);
    const CVector3D d(0.3, 0.5, -0.2);
    // The textbook projection serves as reference. The result must be within 1e-6 of it but more
    // than 1e-9 away, so replacing the rotations by this formula would fail the test.
    CVector3D exact = v - d * (v.Dot(d) / d.Dot(d));
    v.RemoveComponentAlong(d);
    EXPECT_NEAR((v - exact).Length(), 0.0, 1e-6);
    EXPECT_GT((v - exact).Length(), 1e-9);  // the route, not the exact formula
}

struct MirrorCase {
    CVector3D v, direction, expected;
};

class MirrorAbout : public testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorAbout, TurnsHalfWayRound)
{
    CVector3D v = GetParam().v;
    v.MirrorAbout(GetParam().direction);
    ExpectNear(v, GetParam().expected, 1e-12);
}

// The part along the direction stays and the rest changes sign: {0, 3, 4} about the z axis becomes
// {0, -3, 4}. The length of the direction, 7 here, does not matter.
INSTANTIATE_TEST_SUITE_P(Cases, MirrorAbout, testing::Values(
    MirrorCase{{1, 1, 0}, {1, 0, 0}, {1, -1, 0}},
    MirrorCase{{2, 0, 0}, {1, 0, 0}, {2, 0, 0}},
    MirrorCase{{1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
    MirrorCase{{0, 3, 4}, {0, 0, 7}, {0, -3, 4}}));

TEST(FreeFunctions, ClampedLerp)
{
    // 2 + 0.25 * (4 - 2) = 2.5; weights outside 0 to 1 are clamped to the nearer end.
    EXPECT_EQ(ClampedLerp(2, 4, 0.25), 2.5);
    EXPECT_EQ(ClampedLerp(2, 4, -1), 2);
    EXPECT_EQ(ClampedLerp(2, 4, 7), 4);
    EXPECT_EQ(ClampedLerp(2, 4, 1), 4);
    EXPECT_EQ(ClampedLerp(2, 4, 0), 2);
}

TEST(FreeFunctions, IsQuietNaN)
{
    EXPECT_TRUE(IsQuietNaN(std::numeric_limits<double>::quiet_NaN()));
    // A signalling NaN is a NaN too, so std::isnan could not stand in for this function.
    EXPECT_FALSE(IsQuietNaN(std::numeric_limits<double>::signaling_NaN()));
    EXPECT_FALSE(IsQuietNaN(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsQuietNaN(1.0));
}

TEST(Arrays, GrowDefaultConstructsAndIndexIsChecked)
{
    CArray<CColor> colors;
    colors.SetSize(2);
    // New elements are default constructed, not zero filled: a default colour is all ones.
    EXPECT_EQ(colors[0], CColor(1, 1, 1, 1));
    EXPECT_EQ(colors[1], CColor(1, 1, 1, 1));
    EXPECT_THROW(colors[2], std::invalid_argument);

    CArray<CVector3D> vectors;
    vectors.SetSize(3);
    EXPECT_EQ(vectors[2], CVector3D());

    CArray<int> ints(5);
    for (int i = 0; i < 6; ++i) ints.Add(i);
    EXPECT_EQ(ints.GetCapacity(), 10u);  // grows in whole steps
    // Removes two elements from index 1, so 0 1 2 3 4 5 becomes 0 3 4 5.
    ints.RemoveAt(1, 2);
    ASSERT_EQ(ints.GetSize(), 4u);
    EXPECT_EQ(ints[1], 3);  // later elements shift down
    // Index 3 is valid in an array of four, but a count of 2 would reach past the end.
    EXPECT_THROW(ints.RemoveAt(3, 2), std::invalid_argument);
    ints.RemoveAll();
    EXPECT_EQ(ints.GetCapacity(), 0u);
}

}  // namespace
