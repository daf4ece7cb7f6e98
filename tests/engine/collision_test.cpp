// Overlap test, merging and bouncing, with their conservation laws.
#include <cmath>
#include <random>
#include <vector>

#include "engine/gravity_kernel.h"

#include "tests/engine/engine_fixture.h"
#include "tests/engine/pair_loop_variants.h"

namespace {

struct SOverlapCase {
    const char* name;
    bool trueRadii;
    double radiiScaling;
    double scale;
    double radius;
    double distance;
    bool touch;
};

class OverlapTest : public ::testing::TestWithParam<SOverlapCase> {};

TEST_P(OverlapTest, ComparesReachWithDistanceStrictly)
{
    const SOverlapCase& c = GetParam();
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = c.trueRadii;
    f.Document.DrawingSettings.RadiiScaling = c.radiiScaling;
    f.Document.DrawingSettings.SetSolarSystemScale(c.scale);
    f.AddPlanet(1, {0, 0, 0}, {}, c.radius);
    f.AddPlanet(1, {0, c.distance, 0}, {}, c.radius);
    // The third argument decides whether a touch is counted: false leaves CollisionCount at 0
    // here, true raises it below. The second call also swaps the planets, so the answer must not
    // depend on their order.
    EXPECT_EQ(f.Engine.Overlap(f.Planet(0), f.Planet(1), false), c.touch) << c.name;
    EXPECT_EQ(f.Document.Planets.CollisionCount, 0);
    EXPECT_EQ(f.Engine.Overlap(f.Planet(1), f.Planet(0), true), c.touch) << c.name;
    EXPECT_EQ(f.Document.Planets.CollisionCount, c.touch ? 1 : 0);
}

// At scale 1 two true radii of 1 reach 2, so 1.99 touches and exactly 2.0 does not. Drawn radii of
// 0.1 reach 0.2 whatever the true radius of 5, so 0.3 misses and 0.19 touches. At scale 0 the
// reach is 0, which does not exceed even a distance of 0, and an ordered comparison with NaN is
// false.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(SOverlapCase{"true radii, close", true, 0, 1, 1, 1.99, true},
                      SOverlapCase{"true radii, exactly touching", true, 0, 1, 1, 2.0, false},
                      SOverlapCase{"drawn radii 0.1, far", false, 1, 1, 5, 0.3, false},
                      SOverlapCase{"drawn radii 0.1, close", false, 1, 1, 5, 0.19, true},
                      SOverlapCase{"scale 0: nothing touches", true, 0, 0, 1, 0.5, false},
                      SOverlapCase{"scale 0, drawn radii", false, 0.5, 0, 1, 0.0, false},
                      SOverlapCase{"NaN distance", true, 0, 1, 1, std::nan(""), false}));

TEST(Merge, TwoPlanets)
{
    CPlanet a, b, out;
    a.Radius = 1;
    a.Mass = 1;
    a.Velocity = {1, 0, 0};
    a.SetPosition({0, 0, 0});
    b.Radius = 1;
    b.Mass = 3;
    b.SetPosition({4, 0, 0});
    b.Velocity = {0, 1, 0};
    b.Color = SMaterial(1, 0, 0, 1);
    b.LightSource = true;
    // The weights follow the masses 1 and 3, so a counts for 1/4 and b for 3/4: x becomes 0.75 * 4
    // = 3. Volumes add up, not radii, hence the cube root of 1 + 1.
    CSimulationEngine::MergePlanets(a, b, out);
    EXPECT_EQ(out.Name, "Collided Planet");
    EXPECT_NEAR(out.Radius, std::cbrt(2.0), 1e-7);
    EXPECT_EQ(out.Mass, 4);
    ASSERT_EQ(out.PositionHistory.GetSize(), 1u);
    ExpectNear(out.CurrentPosition(), {3, 0, 0}, 1e-15);
    ExpectNear(out.Velocity, {0.25, 0.75, 0}, 1e-15);
    EXPECT_TRUE(out.DrawTrail);
    EXPECT_TRUE(out.LightSource);
    EXPECT_FALSE(out.Locked);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(out.Color.ambient[k], 0.25f * a.Color.ambient[k] + 0.75f * b.Color.ambient[k]);
        EXPECT_FLOAT_EQ(out.Color.specular[k], 0.25f * a.Color.specular[k] + 0.75f * b.Color.specular[k]);
    }
}

TEST(Merge, OppositeMassesAndMasslessPlanets)
{
    CPlanet a, b, out;
    a.Mass = 2;
    a.SetPosition({0, 0, 0});
    b.Mass = -2;
    b.SetPosition({2, 0, 0});
    b.Color = SMaterial(0, 0, 1, 1);
    // The weights are the absolute masses, 2 and 2, so both planets count half although the masses
    // sum to 0. Dividing by that signed sum would give no usable position.
    CSimulationEngine::MergePlanets(a, b, out);
    EXPECT_EQ(out.Mass, 0);
    ExpectNear(out.CurrentPosition(), {1, 0, 0}, 0.0);
    EXPECT_FLOAT_EQ(out.Color.ambient[1], 0.5f);
    EXPECT_FLOAT_EQ(out.Color.ambient[2], 0.5f);

    a.Mass = 0;
    b.Mass = 0;
    a.Velocity = {2, 0, 0};
    // With both masses 0 there is no weight to divide by, and the planets count half each:
    // velocities 2 and 0 give 1, positions 0 and 2 give 1.
    CSimulationEngine::MergePlanets(a, b, out);
    ExpectNear(out.Velocity, {1, 0, 0}, 0.0);
    ExpectNear(out.CurrentPosition(), {1, 0, 0}, 0.0);
}

TEST(Merge, IntoTheFirstPlanetItself)
{
    CPlanet a, b;
    a.Mass = 1;
    a.Radius = 2;
    a.Locked = true;
    a.SetPosition({0, 0, 0});
    b.Mass = 1;
    b.Radius = 2;
    b.SetPosition({2, 0, 0});
    // The first planet is also the output, so its old values must be used before they are
    // overwritten. Were the mass stored first, a would weigh 2 of 3 instead of 1 of 2, and x would
    // not be 1.
    CSimulationEngine::MergePlanets(a, a.Mass > 0 ? b : b, a);
    EXPECT_EQ(a.Mass, 2);
    EXPECT_TRUE(a.Locked);
    ExpectNear(a.CurrentPosition(), {1, 0, 0}, 0.0);
    // The merged position is appended to the history that a already had, whereas a fresh output
    // ends with a single entry.
    EXPECT_EQ(a.PositionHistory.GetSize(), 2u);
}

TEST(Merge, MergeAllConservesMassMomentumAndVolume)
{
    CPlanetArray planets;
    const double masses[] = {1, 2, 0.5, 4, 3};
    const double radii[] = {1, 0.5, 2, 1.5, 0.1};
    CVector3D momentum, weighted;
    double volume = 0, mass = 0, absMass = 0;
    // The expected sums come straight from the inputs: the masses add up to 10.5 and the cubed
    // radii to 12.501.
    for (int i = 0; i < 5; ++i) {
        CPlanet p;
        p.Mass = masses[i];
        p.Radius = radii[i];
        p.SetPosition({i * 1.0, i * i * 0.5, -i * 2.0});
        p.Velocity = {0.5 * i, 1.0 - i, 0.25};
        planets.Add(p);
        momentum += p.Velocity * std::fabs(p.Mass);
        weighted += p.CurrentPosition() * std::fabs(p.Mass);
        volume += radii[i] * radii[i] * radii[i];
        mass += masses[i];
        absMass += std::fabs(masses[i]);
    }
    CPlanet out;
    CSimulationEngine::MergeAll(planets, out);
    EXPECT_DOUBLE_EQ(out.Mass, mass);
    EXPECT_NEAR(out.Radius * out.Radius * out.Radius, volume, 1e-6 * volume);  // PI_SINGLE rounding
    // With masses of one sign the running merge is the mass-weighted mean of
    // the whole (with mixed signs it weights by |partial sum| instead).
    ExpectNear(out.Velocity * absMass, momentum, 1e-12 * absMass);
    ExpectNear(out.CurrentPosition() * absMass, weighted, 1e-12 * absMass);

    CPlanet untouched;
    untouched.Mass = 9;
    CSimulationEngine::MergeAll(CPlanetArray(), untouched);
    EXPECT_EQ(untouched.Mass, 9);
    CPlanetArray one;
    one.Add(planets[2]);
    // A single planet is taken over unmerged: the mass is the 0.5 of planets[2], and the name is
    // not the "Collided Planet" that MergePlanets gives.
    CSimulationEngine::MergeAll(one, untouched);
    EXPECT_EQ(untouched.Mass, 0.5);
    EXPECT_EQ(untouched.Name, "planet");
}

TEST(MergePass, ThreeOverlappingPlanetsInOnePass)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 0;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    f.AddPlanet(1, {0, 0, 0}, {}, 1);
    f.AddPlanet(1, {1.5, 0, 0}, {}, 1);
    f.AddPlanet(1, {2.9, 0, 0}, {}, 1);  // beyond planet 0, within the grown planet's reach
    f.AddPlanet(1, {50, 0, 0}, {}, 1);
    // Planets 0 and 1 are 1.5 apart and merge at x = 0.75 with radius 1.26. Planet 2 is then 2.15
    // away, inside the new reach of 2.26, so the same pass takes it in too. The far planet moves
    // down to index 1.
    f.Engine.MergeCollidingPlanets();
    ASSERT_EQ(f.Document.Planets.GetSize(), 2u);
    EXPECT_EQ(f.Planet(0).Mass, 3);
    EXPECT_EQ(f.Document.Planets.CollisionCount, 2);
    EXPECT_NEAR(f.Planet(0).Radius, std::cbrt(3.0), 1e-6);
    EXPECT_EQ(f.Planet(1).CurrentPosition().x, 50);
}

TEST(MergePass, StepConservesMassAndMomentum)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 0;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    // The planets start on a ring of radius 3, all heading for the axis at speed 1. Those six
    // places apart in the array begin about 1.04 from each other, inside the reach of 1.2, so
    // merges are certain.
    for (int i = 0; i < 12; ++i)
        f.AddPlanet(1.0 + 0.1 * i, {std::cos(i) * 3, std::sin(i) * 3, 0.1 * i}, {-std::cos(i), -std::sin(i), 0}, 0.6);
    auto totals = [&](double& mass, CVector3D& momentum) {
        mass = 0;
        momentum = {};
        for (const CPlanet& p : f.Document.Planets) {
            mass += p.Mass;
            momentum += p.Velocity * p.Mass;
        }
    };
    double mass0, mass1;
    CVector3D momentum0, momentum1;
    totals(mass0, momentum0);
    for (int i = 0; i < 400; ++i) f.Engine.Step(0.01);
    totals(mass1, momentum1);
    EXPECT_LT(f.Document.Planets.GetSize(), 12u);
    // Each merge counts one collision and removes one planet, so the two numbers must agree.
    EXPECT_EQ(static_cast<std::size_t>(f.Document.Planets.CollisionCount), 12u - f.Document.Planets.GetSize());
    EXPECT_NEAR(mass1, mass0, 1e-12);
    ExpectNear(momentum1, momentum0, 1e-9);
}

struct SBounceCase {
    const char* name;
    bool swap;
};

// The parameter tells whether the heavier planet is added first; the result must be the same for
// either order.
class HeadOnBounceTest : public ::testing::TestWithParam<bool> {};

TEST_P(HeadOnBounceTest, MovesBothFromTheContactPoint)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 1;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    const bool swapped = GetParam();
    if (swapped) f.AddPlanet(2, {1.5, 0, 0}, {-1, 0, 0}, 1);
    f.AddPlanet(1, {0, 0, 0}, {1, 0, 0}, 1);
    if (!swapped) f.AddPlanet(2, {1.5, 0, 0}, {-1, 0, 0}, 1);
    // The contact distance is 2, but the planets are 1.5 apart and close at speed 2, so they
    // touched 0.25 time units ago, at x = -0.25 and 1.75. From there they move on for 0.25 with
    // the new velocities -1 and 0, ending at -0.5 and 1.75. Momentum stays 1 - 2 = -1, while the
    // relative speed halves from 2 to 1.
    f.Engine.BounceCollidingPlanets();
    const CPlanet& s = f.Planet(swapped ? 1 : 0);
    const CPlanet& r = f.Planet(swapped ? 0 : 1);
    ExpectNear(s.CurrentPosition(), {-0.5, 0, 0}, 1e-15);
    ExpectNear(s.Velocity, {-1, 0, 0}, 1e-15);
    ExpectNear(r.CurrentPosition(), {1.75, 0, 0}, 1e-15);
    ExpectNear(r.Velocity, {0, 0, 0}, 1e-15);
    EXPECT_EQ(f.Document.Planets.CollisionCount, 1);
    EXPECT_EQ(s.PositionHistory.GetSize(), 2u);  // the bounce adds an entry
}

INSTANTIATE_TEST_SUITE_P(BothOrders, HeadOnBounceTest, ::testing::Bool());

TEST(Bounce, ObliqueBounceConservesMomentum)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 1;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    f.AddPlanet(1.5, {0, 0, 0}, {1, 0.2, 0}, 1);
    f.AddPlanet(2.5, {1.2, 0.9, 0.3}, {-0.7, -0.1, 0.05}, 1);
    const CVector3D before = f.Planet(0).Velocity * 1.5 + f.Planet(1).Velocity * 2.5;
    f.Engine.BounceCollidingPlanets();
    const CVector3D after = f.Planet(0).Velocity * 1.5 + f.Planet(1).Velocity * 2.5;
    ExpectNear(after, before, 1e-14);
    // Momentum would also be conserved if nothing had happened, so this and the count show that a
    // bounce took place.
    EXPECT_NE(f.Planet(0).Velocity.x, 1.0);
    EXPECT_EQ(f.Document.Planets.CollisionCount, 1);
}

// One overlapping pair for which no bounce can be worked out: S sits at the origin, R at (0.5,
// 0.5, 0).
struct SDegenerateBounce {
    const char* name;
    double massS, massR;
    CVector3D velocityS, velocityR;
    double radius;       // true radius of both
    double drawnScale;   // RadiiScaling (drawn radius 0.1 at 1)
    bool trueRadii;
};

class DegenerateBounceTest : public ::testing::TestWithParam<SDegenerateBounce> {};

// Counted, but the pair is left as it was: no NaN, no infinity.
TEST_P(DegenerateBounceTest, LeavesThePairUnchanged)
{
    const SDegenerateBounce& c = GetParam();
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 1;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = c.trueRadii;
    f.Document.DrawingSettings.RadiiScaling = c.drawnScale;
    f.Document.DrawingSettings.RadiiScalingFactor = 10;  // drawn radius 1 at full scaling
    f.AddPlanet(c.massS, {0, 0, 0}, c.velocityS, c.radius);
    f.AddPlanet(c.massR, {0.5, 0.5, 0}, c.velocityR, c.radius);
    f.Engine.BounceCollidingPlanets();
    EXPECT_EQ(f.Document.Planets.CollisionCount, 1) << c.name;
    ExpectNear(f.Planet(0).Velocity, c.velocityS, 0.0, c.name);
    ExpectNear(f.Planet(1).Velocity, c.velocityR, 0.0, c.name);
    ExpectNear(f.Planet(0).CurrentPosition(), {0, 0, 0}, 0.0, c.name);
    // A real bounce adds a history entry, so a single entry shows that no position was written.
    EXPECT_EQ(f.Planet(0).PositionHistory.GetSize(), 1u) << c.name;
}

// The first two rows have relative velocity 0, which gives no contact time. In the third the
// planets pass 0.5 apart at best, while the true radii reach only 0.02. The last two have a mass
// near 0 or a mass sum of 0, which cannot serve as a divisor.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateBounceTest,
    ::testing::Values(
        SDegenerateBounce{"no relative velocity", 1, 2, {1, 1, 0}, {1, 1, 0}, 1, 0, true},
        SDegenerateBounce{"both at rest", 1, 2, {0, 0, 0}, {0, 0, 0}, 1, 0, true},
        // Drawn radii 1 overlap, true radii 0.01 never meet along the motion.
        SDegenerateBounce{"no real contact time", 1, 2, {1, 0, 0}, {0, 0, 0}, 0.01, 1, false},
        SDegenerateBounce{"near-zero mass", 1e-14, 2, {1, 0, 0}, {0, 0, 0}, 1, 0, true},
        SDegenerateBounce{"masses cancel", 1, -1, {1, 0, 0}, {-1, 0, 0}, 1, 0, true}));

TEST(Collisions, OverlappingPlanetsPassThroughWithCollisionsOff)
{
    // Both types leave the planets unmerged and uncounted; they differ in the force on an
    // overlapping pair, which type 2 drops and type 3 keeps.
    for (int type : {2, 3}) {
        SEngineFixture f;
        f.Document.SimulationSettings.CollisionType = type;
        f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
        f.AddPlanet(1, {-0.5, 0, 0}, {1, 0, 0}, 1);
        f.AddPlanet(1, {0.5, 0, 0}, {-1, 0, 0}, 1);
        // The run covers 0.3 time units. With type 2 the separation shrinks from 1 to 0.4, so the
        // planets overlap throughout and the velocity must stay exactly 1.
        for (int i = 0; i < 30; ++i) f.Engine.Step(0.01);
        EXPECT_EQ(f.Document.Planets.GetSize(), 2u);
        EXPECT_EQ(f.Document.Planets.CollisionCount, 0);
        if (type == 2)
            ExpectNear(f.Planet(0).Velocity, {1, 0, 0}, 0.0, "no force while overlapping");
        else
            EXPECT_GT(std::fabs(f.Planet(0).Velocity.x - 1.0), 0.1);
    }
}

}  // namespace

namespace {

// A dense random cluster, so that many pairs touch.
void FillCluster(SEngineFixture& f, int count, double massScale, unsigned seed)
{
    // The fixed seed makes fixtures filled with the same arguments identical. Another standard
    // library may draw other numbers, so the tests ask only for loose minimums of touching pairs.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < count; ++i)
        f.AddPlanet(massScale * (1.5 + unit(random)), {unit(random) * 2.5, unit(random) * 2.5, unit(random) * 2.5},
                    {unit(random), unit(random), unit(random)}, 0.3 + 0.25 * unit(random));
}

// The merge pass exactly as stated, pair by pair, without any prefilter.
void ReferenceMerge(SEngineFixture& f)
{
    CPlanetArray& planets = f.Document.Planets;
    for (std::size_t i = 0; i < planets.GetSize(); ++i) {
        for (std::size_t j = i + 1; j < planets.GetSize(); ++j) {
            if (f.Engine.Overlap(planets[i], planets[j], true)) {
                CPlanet out;
                CSimulationEngine::MergePlanets(planets[i], planets[j], out);
                planets.RemoveAt(j);
                planets[i] = out;
                // The next planet has moved into slot j, and the step back keeps ++j from skipping
                // it. j is at least 1 here, so the unsigned index cannot wrap. Planets passed
                // earlier are not tried again against the grown one.
                --j;
            }
        }
    }
}

class CollisionPassTest : public ::testing::TestWithParam<bool> {};

TEST_P(CollisionPassTest, MergePassMatchesThePairByPairRule)
{
    const bool trueRadii = GetParam();
    CPairLoopVariants variants;
    while (variants.Next()) {
        const std::string variant = variants.Current();
        // Built afresh for each variant, since both passes remove planets; the shared seed gives
        // both the same cluster.
        SEngineFixture engine, reference;
        for (SEngineFixture* f : {&engine, &reference}) {
            f->Document.SimulationSettings.CollisionsUseTrueRadii = trueRadii;
            f->Document.DrawingSettings.RadiiScaling = 0.3;
            f->Document.DrawingSettings.SetSolarSystemScale(1.3);
            FillCluster(*f, 150, 1.0, 5);
        }
        engine.Engine.MergeCollidingPlanets();
        ReferenceMerge(reference);
        ASSERT_EQ(engine.Document.Planets.GetSize(), reference.Document.Planets.GetSize()) << variant;
        EXPECT_GT(engine.Document.Planets.CollisionCount, 20);
        EXPECT_EQ(engine.Document.Planets.CollisionCount, reference.Document.Planets.CollisionCount);
        for (std::size_t i = 0; i < reference.Document.Planets.GetSize(); ++i) {
            // Compared exactly, without a tolerance: the engine must merge the same pairs in the
            // same order, since another order could round differently. A prefilter may only drop
            // pairs that Overlap would reject.
            EXPECT_EQ(engine.Planet(i).Mass, reference.Planet(i).Mass) << i;
            EXPECT_EQ(engine.Planet(i).CurrentPosition(), reference.Planet(i).CurrentPosition()) << i;
            EXPECT_EQ(engine.Planet(i).Radius, reference.Planet(i).Radius) << i;
        }
    }
}

// With near-zero masses every touching pair is counted and left as it is,
// so the count is the number of touching pairs.
TEST_P(CollisionPassTest, BouncePassVisitsEveryTouchingPair)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = GetParam();
    f.Document.DrawingSettings.RadiiScaling = 0.3;
    // The masses stay at or below 2.5e-15, small enough that a bounce moves nothing, so pairs that
    // touch before the pass still touch during it.
    FillCluster(f, 200, 1e-15, 9);
    int touching = 0;
    // Each unordered pair is taken once, and passing false keeps CollisionCount at 0 for the pass
    // below.
    for (std::size_t i = 0; i < 200; ++i)
        for (std::size_t k = 0; k < i; ++k) touching += f.Engine.Overlap(f.Planet(i), f.Planet(k), false) ? 1 : 0;
    f.Engine.BounceCollidingPlanets();
    EXPECT_GT(touching, 50);
    EXPECT_EQ(f.Document.Planets.CollisionCount, touching);
}

INSTANTIATE_TEST_SUITE_P(TrueAndDrawnRadii, CollisionPassTest, ::testing::Bool());

}  // namespace
