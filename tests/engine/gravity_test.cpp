// The force law and the integration step.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

// Checks the engine's accelerations, fields and steps against results worked out by hand, and
// checks that extreme values do not stop a run. Each test fills an SEngineFixture, changes the
// settings it needs and calls the engine, then reads the results from an output array, a return
// value or the document's planets. Two tables of cases drive the parameterised tests, one for the
// force law and one for extreme input.
struct SBody {
    double mass;
    CVector3D position;
};

struct SAccelerationCase {
    const char* name;
    std::vector<SBody> bodies;
    double exponent;
    int collisionType;
    std::vector<CVector3D> expected;
    double tolerance;
};

class AccelerationTest : public ::testing::TestWithParam<SAccelerationCase> {};

TEST_P(AccelerationTest, MatchesTheForceLaw)
{
    const SAccelerationCase& c = GetParam();
    SEngineFixture f;
    for (const SBody& b : c.bodies) f.AddPlanet(b.mass, b.position);
    f.Document.SimulationSettings.DistanceExponent = c.exponent;
    f.Document.SimulationSettings.CollisionType = c.collisionType;
    CVector3DArray out;
    f.Engine.ComputeAccelerations(out);
    // The array is handed over empty and must come back with one entry per planet. A wrong size
    // ends the test here, before out[i] could read past the end.
    ASSERT_EQ(out.GetSize(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        ExpectNear(out[i], c.expected[i], c.tolerance, c.name + std::string(" planet ") + std::to_string(i));
}

// Planet i accelerates by G * m_j / r^exponent towards planet j, with its own mass cancelling
// except for the sign. For masses 2 and -1 at distance 1 the force is -2: divided by |2| it gives
// planet 0 an x of -1, divided by |-1| it gives planet 1 an x of +2, so they move apart.
// Coincident bodies have tolerance 0, because their term must vanish instead of coming out as 0/0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccelerationTest,
    ::testing::Values(
        SAccelerationCase{"equal masses attract", {{1, {0, 0, 0}}, {1, {1, 0, 0}}}, 2.0, 2,
                          {{1, 0, 0}, {-1, 0, 0}}, 1e-15},
        SAccelerationCase{"opposite signs repel", {{2, {0, 0, 0}}, {-1, {1, 0, 0}}}, 2.0, 2,
                          {{-1, 0, 0}, {2, 0, 0}}, 1e-15},
        SAccelerationCase{"massless feels, exponent 2", {{0, {0, 0, 0}}, {4, {2, 0, 0}}}, 2.0, 2,
                          {{1, 0, 0}, {0, 0, 0}}, 1e-15},
        SAccelerationCase{"massless feels, exponent 1", {{0, {0, 0, 0}}, {4, {2, 0, 0}}}, 1.0, 2,
                          {{2, 0, 0}, {0, 0, 0}}, 1e-15},
        SAccelerationCase{"four bodies, collisions ignored",
                          {{2, {0, 0, 0}}, {-1, {1, 0, 0}}, {0, {0, 2, 0}}, {4, {0, 0, 3}}}, 2.0, 3,
                          {{-1, 0, 4.0 / 9}, {2.13, 0, -0.38}, {-0.09, -0.49, 0.26}, {-0.03, 0, -0.13}}, 0.006},
        SAccelerationCase{"coincident bodies exert nothing", {{1, {1, 1, 1}}, {3, {1, 1, 1}}}, 2.0, 2,
                          {{0, 0, 0}, {0, 0, 0}}, 0.0},
        SAccelerationCase{"exponent 3 over distance 2", {{1, {0, 0, 0}}, {8, {0, 2, 0}}}, 3.0, 3,
                          {{0, 1, 0}, {0, -0.125, 0}}, 1e-15}));

TEST(Gravity, OneStepOfTwoPlanets)
{
    SEngineFixture f;
    f.AddPlanet(1, {0, 0, 0});
    f.AddPlanet(1, {1, 0, 0});
    f.Engine.Step(0.01);
    EXPECT_EQ(f.Engine.StepCount, 1);
    // Both accelerations come from the positions before the step. Had planet 0 already moved to
    // 1e-4, planet 1 would be pulled with 1 / 0.9999^2, about 1.0002, and its velocity would miss
    // the 1e-17 tolerance.
    ExpectNear(f.Planet(0).Velocity, {0.01, 0, 0}, 1e-17);
    ExpectNear(f.Planet(1).Velocity, {-0.01, 0, 0}, 1e-17);
    ExpectNear(f.Planet(0).CurrentPosition(), {1e-4, 0, 0}, 1e-18);
    ExpectNear(f.Planet(1).CurrentPosition(), {1 - 1e-4, 0, 0}, 1e-15);
    ExpectNear(f.Planet(0).Acceleration, {1, 0, 0}, 1e-15);
    EXPECT_EQ(f.Planet(0).PositionHistory.GetSize(), 2u);  // the loaded position and the step
}

// The velocity changes first and the new velocity then moves the planet: (1, 0) + 0.5 * (0, 1) =
// (1, 0.5), and 0.5 * (1, 0.5) = (0.5, 0.25). Moving with the old velocity would leave y at 0.
TEST(Gravity, IntegrateIsSemiImplicit)
{
    SEngineFixture f;
    CPlanet planet;
    planet.Velocity = {1, 0, 0};
    planet.DrawTrail = false;
    f.Engine.Integrate(planet, {0, 1, 0}, 0.5, true);
    ExpectNear(planet.Velocity, {1, 0.5, 0}, 0.0);
    ExpectNear(planet.CurrentPosition(), {0.5, 0.25, 0}, 0.0);
    ExpectNear(planet.Acceleration, {0, 1, 0}, 0.0);
    EXPECT_TRUE(planet.PositionHistory.IsEmpty());

    // Without recording the position is written directly, even with a trail.
    CPlanet particle;
    f.Engine.Integrate(particle, {2, 0, 0}, 1.0, false);
    EXPECT_TRUE(particle.PositionHistory.IsEmpty());
    ExpectNear(particle.Position, {2, 0, 0}, 0.0);
}

TEST(Gravity, LockedPlanetAttractsButNeverMoves)
{
    SEngineFixture f;
    CPlanet& sun = f.AddPlanet(10, {0, 0, 0});
    sun.Locked = true;
    f.AddPlanet(1, {2, 0, 0});
    f.Engine.ResetForNewSystem();
    const CVector3D initial = f.Planet(0).Acceleration;
    ExpectNear(initial, {0.25, 0, 0}, 1e-15);
    for (int i = 0; i < 50; ++i) f.Engine.Step(0.01);
    ExpectNear(f.Planet(0).CurrentPosition(), {0, 0, 0}, 0.0);
    ExpectNear(f.Planet(0).Velocity, {0, 0, 0}, 0.0);
    // Planet 1 comes closer during the 50 steps, so a recomputed acceleration would exceed 0.25.
    // Equality shows that stepping leaves the value set by ResetForNewSystem alone.
    ExpectNear(f.Planet(0).Acceleration, initial, 0.0);
    EXPECT_LT(f.Planet(1).CurrentPosition().x, 2.0);  // falls towards the sun
    EXPECT_EQ(f.Planet(0).PositionHistory.GetSize(), 1u);
}

TEST(Gravity, NearZeroTimeStepDoesNothing)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionType = 0;
    f.AddPlanet(1, {0, 0, 0}, {}, 1);
    f.AddPlanet(1, {0.5, 0, 0}, {}, 1);  // overlapping: a step would merge them
    // Steps below a cutoff are dropped whole, forwards or backwards in time, with no count and no
    // merge. The cutoff lies above 5e-14, while 1e-13 is already a real step and merges the pair
    // because 1 + 1 > 0.5.
    for (double dt : {5e-14, -5e-14, 0.0}) f.Engine.Step(dt);
    EXPECT_EQ(f.Engine.StepCount, 0);
    EXPECT_EQ(f.Document.Planets.GetSize(), 2u);
    EXPECT_EQ(f.Document.Planets.CollisionCount, 0);
    f.Engine.Step(1e-13);
    EXPECT_EQ(f.Engine.StepCount, 1);
    EXPECT_EQ(f.Document.Planets.GetSize(), 1u);
}

TEST(Gravity, OverlapSwitchesTheForceOffOnlyWithCollisionsOff)
{
    // Drawn radii of 0.5 each (RadiiScaling 0, S 1): distance 0.8 overlaps.
    for (int type : {2, 3}) {
        SEngineFixture f;
        f.Document.SimulationSettings.CollisionType = type;
        f.AddPlanet(1, {0, 0, 0}, {}, 0.5);
        f.AddPlanet(1, {0.8, 0, 0}, {}, 0.5);
        f.AddPlanet(0, {0.1, 0, 0});  // massless, inside planet 0's reach
        CVector3DArray out;
        f.Engine.ComputeAccelerations(out);
        if (type == 2) {
            ExpectNear(out[0], {0, 0, 0}, 0.0, "type 2");
            ExpectNear(out[1], {0, 0, 0}, 0.0, "type 2");
            // Planet 0 is skipped for the massless planet; planet 1 is 0.7 away
            // and overlaps it too (0.5 + 0 > 0.7 is false): it attracts.
            ExpectNear(out[2], {1 / (0.7 * 0.7), 0, 0}, 1e-12, "type 2");
        } else {
            // Type 3 ignores overlap, so each term counts: 1 / 0.8^2 = 1.5625 for planet 0, and
            // about -100 + 2.04 for the massless planet, whose large first term calls for the
            // wider tolerance.
            ExpectNear(out[0], {1 / 0.64, 0, 0}, 1e-12, "type 3");
            ExpectNear(out[2], {-1 / 0.01 + 1 / (0.7 * 0.7), 0, 0}, 1e-9, "type 3");
        }
    }
}

TEST(Gravity, TrailRecordsOneEntryPerStep)
{
    SEngineFixture f;
    f.AddPlanet(1, {0, 0, 0});
    f.AddPlanet(1, {5, 0, 0}).SetDrawTrail(false);
    for (int i = 0; i < 7; ++i) f.Engine.Step(0.01);
    EXPECT_EQ(f.Planet(0).PositionHistory.GetSize(), 8u);
    EXPECT_EQ(f.Planet(1).PositionHistory.GetSize(), 0u);
    EXPECT_NE(f.Planet(1).Position.x, 5.0);
}

TEST(Gravity, PairForceAndFieldAt)
{
    SEngineFixture f;
    CPlanet& a = f.AddPlanet(2, {0, 0, 0});
    CPlanet& b = f.AddPlanet(-3, {0, 0, 2});
    // The result is the force on the first planet: 2 * -3 / 2^2 = -1.5, where the minus points
    // away from the second.
    ExpectNear(f.Engine.PairForce(f.Planet(0), f.Planet(1)), {0, 0, -1.5}, 1e-15);
    ExpectNear(f.Engine.FieldAt({0, 0, 0}, f.Planet(1)), {0, 0, -0.75}, 1e-15);
    ExpectNear(f.Engine.FieldAt({0, 0, 2}, f.Planet(1)), {0, 0, 0}, 0.0);
    // Both terms point down here: the mass of 2 below pulls with 2 / 1^2 and the mass of -3 above
    // repels with 3 / 1^2, which sums to -5.
    ExpectNear(f.Engine.FieldOfPlanets({0, 0, 1}, f.Document.Planets), {0, 0, -5}, 1e-15);
    (void)a;
    (void)b;
}

// A light body on a circular orbit about a locked unit mass returns to its
// start after one period 2 pi r^(3/2) / sqrt(G M).
TEST(Gravity, CircularOrbitPeriod)
{
    SEngineFixture f;
    f.Document.SimulationSettings.G = 4.0;
    f.AddPlanet(1.0, {0, 0, 0}).Locked = true;
    const double r = 2.0;
    const double speed = std::sqrt(4.0 * 1.0 / r);
    f.AddPlanet(1e-9, {r, 0, 0}, {0, speed, 0});
    const double period = 2 * M_PI * std::pow(r, 1.5) / std::sqrt(4.0);
    const double dt = 1e-4;
    // The period is about 8.88577, or 88857.66 steps. Rounding to 88858 ends about a third of a
    // step late, far inside the 2e-3 allowed for the final position.
    const int steps = static_cast<int>(std::lround(period / dt));
    double maxRadiusError = 0.0;
    int crossings = 0;
    double lastY = 0.0;
    for (int i = 0; i < steps; ++i) {
        f.Engine.Step(dt);
        const CVector3D p = f.Planet(1).CurrentPosition();
        maxRadiusError = std::max(maxRadiusError, std::fabs(p.Length() - r));
        // Counts upward passes through y = 0. The start is not counted, since lastY begins at 0
        // and y rises first.
        if (lastY < 0 && p.y >= 0) ++crossings;
        lastY = p.y;
    }
    EXPECT_LT(maxRadiusError, 1e-3);
    ExpectNear(f.Planet(1).CurrentPosition(), {r, 0, 0}, 2e-3);
    EXPECT_EQ(crossings, 1);  // about to close the first revolution, no more
}

// Values out of range give infinities or NaN, never a crash or a hang.
struct SExtremeCase {
    const char* name;
    double mass;
    double exponent;
    double G;
    CVector3D far;
};

class ExtremeValuesTest : public ::testing::TestWithParam<SExtremeCase> {};

// Runs the same system under each collision type. Only the step count is checked, because
// infinities and NaN are acceptable results; reaching 20 shows that each step returned and was
// counted.
TEST_P(ExtremeValuesTest, StepsWithoutTrapping)
{
    const SExtremeCase& c = GetParam();
    for (int type : {0, 1, 2, 3}) {
        SEngineFixture f;
        f.Document.SimulationSettings.CollisionType = type;
        f.Document.SimulationSettings.DistanceExponent = c.exponent;
        f.Document.SimulationSettings.G = c.G;
        f.AddPlanet(c.mass, {0, 0, 0}, {1, 0, 0}, 1);
        f.AddPlanet(c.mass, c.far, {-1, 0, 0}, 1);
        f.AddPlanet(-c.mass, {0, 3, 0}, {}, 1);
        f.AddPlanet(0, {0, -3, 0});
        // Overlaps the first planet from the start, as 1 + 1 > 1.5, so that collision handling
        // meets the extreme values too.
        f.AddPlanet(2, {1.5, 0, 0}, {}, 1);
        CTestParticleSet set;
        CPlanet particle;
        particle.SetPosition({4, 4, 0});
        set.Add(particle);
        f.Document.TestParticleSets.Add(set);
        f.Engine.ResetForNewSystem();
        for (int i = 0; i < 20; ++i) f.Engine.Step(0.1);
        EXPECT_EQ(f.Engine.StepCount, 20) << c.name;
    }
}

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The cases leave the range of a double in different ways: 1e300 * 1e300 and 1e300^2 exceed its
// maximum of about 1.8e308. At exponent 1e6 the power of a distance of 2 overflows, while that of
// the 0.5 between the planets at x = 1.5 and x = 2 underflows to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeValuesTest,
    ::testing::Values(SExtremeCase{"huge masses", 1e300, 2.0, 1.0, {2, 0, 0}},
                      SExtremeCase{"huge exponent", 1.0, 1e6, 1.0, {2, 0, 0}},
                      SExtremeCase{"very negative exponent", 1.0, -800.0, 1.0, {2, 0, 0}},
                      SExtremeCase{"NaN exponent", 1.0, NaN, 1.0, {2, 0, 0}},
                      SExtremeCase{"zero G", 1.0, 2.0, 0.0, {2, 0, 0}},
                      SExtremeCase{"negative G", 1.0, 2.0, -5.0, {2, 0, 0}},
                      SExtremeCase{"infinite G", 1.0, 2.5, Inf, {2, 0, 0}},
                      SExtremeCase{"NaN mass", NaN, 2.0, 1.0, {2, 0, 0}},
                      SExtremeCase{"infinite mass", Inf, 1.5, 1.0, {2, 0, 0}},
                      SExtremeCase{"infinite position", 1.0, 2.0, 1.0, {Inf, 0, 0}},
                      SExtremeCase{"NaN position", 1.0, 3.0, 1.0, {NaN, 0, 0}},
                      SExtremeCase{"far away", 1.0, 2.0, 1.0, {1e300, 0, 0}},
                      SExtremeCase{"tiny distance", 1.0, 2.0, 1.0, {1e-12, 0, 0}}));

}  // namespace
