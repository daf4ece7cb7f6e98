// Test particles: starting velocities, motion and removal.
#include <cmath>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

struct SOrbitCase {
    const char* name;
    std::vector<std::pair<double, CVector3D>> planets;  // mass, position (all at rest)
    CVector3D centreVelocity;                           // of planet 0
    double G;
    CVector3D particle;
    CVector3D expected;
};

class StartingVelocityTest : public ::testing::TestWithParam<SOrbitCase> {};

TEST_P(StartingVelocityTest, CircularOrbitAboutTheCentralBody)
{
    const SOrbitCase& c = GetParam();
    SEngineFixture f;
    f.Document.SimulationSettings.G = c.G;
    for (const auto& [mass, position] : c.planets) f.AddPlanet(mass, position);
    if (!c.planets.empty()) f.Planet(0).Velocity = c.centreVelocity;
    CTestParticleSet set;
    CPlanet particle;
    particle.SetPosition(c.particle);
    set.Add(particle);
    f.Document.TestParticleSets.Add(set);
    f.Engine.ResetForNewSystem();
    ExpectNear(f.Document.TestParticleSets[0][0].Velocity, c.expected, 1e-12, c.name);
    ExpectNear(f.Document.TestParticleSets[0][0].CurrentPosition(), c.particle, 0.0, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartingVelocityTest,
    ::testing::Values(
        SOrbitCase{"positive x side", {{4, {0, 0, 0}}}, {}, 1, {1, 0, 0}, {0, 2, 0}},
        SOrbitCase{"negative y side", {{4, {0, 0, 0}}}, {}, 1, {0, -4, 0}, {1, 0, 0}},
        SOrbitCase{"on the axis", {{4, {0, 0, 0}}}, {}, 1, {0, 0, 3}, {0, 0, 0}},
        SOrbitCase{"moving centre, z ignored", {{4, {0, 0, 0}}}, {1, 2, 3}, 1, {1, 0, 0}, {1, 4, 0}},
        SOrbitCase{"planet 1 does not count", {{4, {0, 0, 0}}, {100, {0, 5, 0}}}, {}, 1, {1, 0, 0}, {0, 2, 0}},
        SOrbitCase{"four planets merged",
                   {{1, {1, 1, 0}}, {1, {-1, 1, 0}}, {1, {1, -1, 0}}, {1, {-1, -1, 0}}},
                   {}, 1, {2, 0, 0}, {0, std::sqrt(2.0), 0}},
        SOrbitCase{"no planets", {}, {}, 1, {1, 0, 0}, {0, 0, 0}},
        SOrbitCase{"at the centre", {{4, {1, 0, 0}}}, {}, 1, {1, 0, 0}, {0, 0, 0}},
        // No circular orbit in a repelling field: the particle starts at rest.
        SOrbitCase{"negative central mass", {{-4, {0, 0, 0}}}, {1, 0, 0}, 1, {1, 0, 0}, {0, 0, 0}},
        SOrbitCase{"negative G", {{4, {0, 0, 0}}}, {}, -1, {1, 0, 0}, {0, 0, 0}}));

TEST(TestParticles, ResetStoresInitialAccelerationsWithoutMovingAnything)
{
    SEngineFixture f;
    f.AddPlanet(1, {0, 0, 0});
    f.AddPlanet(2, {0, 3, 0}, {1, 0, 0});
    f.Engine.ResetForNewSystem();
    // G m / d^2 toward the other planet, d = 3.
    ExpectNear(f.Planet(0).Acceleration, {0, 2.0 / 9.0, 0}, 1e-15);
    ExpectNear(f.Planet(1).Acceleration, {0, -1.0 / 9.0, 0}, 1e-15);
    ExpectNear(f.Planet(1).CurrentPosition(), {0, 3, 0}, 0.0);
    ExpectNear(f.Planet(1).Velocity, {1, 0, 0}, 0.0);
    f.Engine.Step(0.01);
    ExpectNear(f.Planet(0).Acceleration, {0, 2.0 / 9.0, 0}, 1e-15);
    EXPECT_EQ(f.Planet(0).PositionHistory.GetSize(), 2u);
}

TEST(TestParticles, MoveInTheFieldAndFallIntoTheFirstTwoPlanets)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    f.AddPlanet(4, {0, 0, 0}, {}, 0.5);
    f.AddPlanet(1, {10, 0, 0}, {}, 0.5);
    f.AddPlanet(1, {0, 10, 0}, {}, 0.5);
    CTestParticleSet set;
    CPlanet particle;
    particle.SetPosition({2, 0, 0});  // orbits planet 0
    set.Add(particle);
    particle.Position = {10.2, 0, 0};  // inside planet 1
    particle.PositionHistory.RemoveAll();
    set.Add(particle);
    particle.Position = {0, 10.2, 0};  // inside planet 2: never removed
    set.Add(particle);
    f.Document.TestParticleSets.Add(set);
    f.Engine.ResetForNewSystem();
    f.Engine.Step(0.01);
    const CTestParticleSet& after = f.Document.TestParticleSets[0];
    ASSERT_EQ(after.GetSize(), 2u);
    EXPECT_EQ(after[1].CurrentPosition().y > 10.0, true);
    // The orbiting particle moved with the field of all planets at their new
    // positions (worked out by hand: each planet moved by a dt^2 of its own
    // acceleration), recorded no history and counted no collision. At the
    // planets' old positions the field would be -0.98626073206864, 0.00942866034318.
    EXPECT_NEAR(after[0].Acceleration.x, -0.98626171713620, 1e-12);
    EXPECT_NEAR(after[0].Acceleration.y, 0.00942916896279, 1e-12);
    EXPECT_EQ(after[0].PositionHistory.GetSize(), 1u);  // only the loaded position
    EXPECT_NE(after[0].Position.y, 0.0);
    EXPECT_EQ(f.Document.Planets.CollisionCount, 0);
}

TEST(TestParticles, WithOnePlanetNothingIsRemoved)
{
    SEngineFixture f;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = true;
    f.AddPlanet(1, {0, 0, 0}, {}, 1);
    CTestParticleSet set;
    CPlanet particle;
    particle.Position = {0.5, 0, 0};
    set.Add(particle);
    f.Document.TestParticleSets.Add(set);
    for (int i = 0; i < 10; ++i) f.Engine.Step(0.01);
    EXPECT_EQ(f.Document.TestParticleSets[0].GetSize(), 1u);
}

}  // namespace
