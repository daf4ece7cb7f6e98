// The stability report of zlm run: conserved quantities of the engine's own
// force law measured on orbits whose values are known, the per-pair table
// with its bound, collisions and escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/simulation_engine.h"
#include "files/line_source.h"
#include "files/system_file.h"
#include "model/system_document.h"
#include "tools/zlm/run_report.h"

namespace {

const std::string Source = ZELMORA_SOURCE_DIR;
constexpr double Pi = 3.14159265358979323846;

// A document with its engine, loaded as the saver takes a system up.
struct SLoaded {
    CSystemDocument Document;
    CSystemSerializer Serializer{Document};
    CSimulationEngine Engine{Document.SimulationSettings, Document.DrawingSettings, Document.Planets,
                             Document.TestParticleSets};

    void FromText(const std::string& text)
    {
        struct SStrict : CReadObserver {
            void OnReadNote(const SReadNote& note) override { ADD_FAILURE() << note.LineNumber << ": " << note.Message; }
        } strict;
        CStringLineSource source(text);
        Serializer.ReadSystem(source, &strict);
        Engine.TakeUpSystem();
    }
    void FromFile(const std::string& path)
    {
        std::string error;
        ASSERT_TRUE(ReadSystemFile(Serializer, path, error)) << error;
        Engine.TakeUpSystem();
    }
    CRunReport Run(long long steps)
    {
        CRunReport report;
        report.Start(Document.Planets, Document.SimulationSettings, Document.Planets.CollisionCount);
        for (long long i = 0; i < steps; ++i) {
            Engine.Step(Document.SimulationSettings.Timestep);
            report.Observe(Document.Planets, i + 1, Document.Planets.CollisionCount);
        }
        report.Finish(Document.Planets, Document.SimulationSettings, steps);
        return report;
    }
};

std::string Vec(double x, double y, double z)
{
    std::ostringstream out;
    out.precision(17);
    out << x << ',' << y << ',' << z;
    return out.str();
}

std::string PlanetText(double mass, const std::string& position, const std::string& velocity)
{
    std::ostringstream out;
    out.precision(17);
    out << "\nPlanet\n\tMass\t" << mass << "\n\tRadius\t0.001\n\tPosition\t" << position << "\n\tVelocity\t" << velocity
        << "\n\tDrawTrail\t0\n";
    return out.str();
}

std::string Settings(double timestep, double exponent, int collisionType = 3)
{
    std::ostringstream out;
    out.precision(17);
    out << "Simulation Settings\n\tTimestep\t" << timestep << "\n\tDistanceExponent\t" << exponent
        << "\n\tCollisionType\t" << collisionType << "\n\tCollisionsUseTrueRadii\t1\n";
    return out.str();
}

// Two bodies at periapsis of a Kepler orbit of semi-major axis a and
// eccentricity e about their centre of mass, G = 1.
std::string KeplerSystem(double m1, double m2, double a, double e, double timestep)
{
    const double total = m1 + m2;
    const double rp = a * (1 - e);
    const double vp = std::sqrt(total * (1 + e) / rp);
    return Settings(timestep, 2.0) + PlanetText(m1, Vec(-m2 / total * rp, 0, 0), Vec(0, -m2 / total * vp, 0)) +
           PlanetText(m2, Vec(m1 / total * rp, 0, 0), Vec(0, m1 / total * vp, 0));
}

TEST(RunReport, FigureEightKeepsItsKnownEnergyAndZeroMomenta)
{
    SLoaded system;
    system.FromFile(Source + "/systems/figure-eight.zlm");
    // One period of the orbit (6.3259 time units) at the file's Timestep 0.001.
    const CRunReport report = system.Run(6326);
    const SConservedQuantities& start = report.StartQuantities();
    const SConservedQuantities& end = report.EndQuantities();

    // The published energy of this orbit with G = 1 and unit masses.
    EXPECT_NEAR(start.Energy, -1.287144, 5e-6);
    EXPECT_NEAR(start.Potential, -2.5, 1e-6);
    for (const SConservedQuantities* q : {&start, &end}) {
        EXPECT_LT(q->Momentum.Length(), 1e-12);
        EXPECT_LT(q->AngularMomentum.Length(), 1e-12);
    }
    const double drift = RelativeDrift(start.Energy, end.Energy, start.EnergyScale);
    EXPECT_GT(drift, 0.0);
    EXPECT_LT(drift, 1e-3);

    // A choreography: every pair comes equally close, once per third of the
    // period or so, at different steps.
    ASSERT_TRUE(report.PairsFollowed());
    ASSERT_EQ(report.Pairs().size(), 3u);
    const double closest = report.Pairs()[0].Closest;
    EXPECT_GT(closest, 0.6);
    EXPECT_LT(closest, 0.8);
    for (const CRunReport::SPair& pair : report.Pairs()) {
        EXPECT_NEAR(pair.Closest, closest, 2e-3 * closest);
        EXPECT_GT(pair.Step, 0);
    }
    EXPECT_NE(report.Pairs()[0].Step, report.Pairs()[1].Step);
}

TEST(RunReport, KeplerOrbitKeepsItsEnergyAndAngularMomentum)
{
    const double m1 = 1.0, m2 = 1e-3, a = 1.0, e = 0.5, dt = 2e-4;
    SLoaded system;
    system.FromText(KeplerSystem(m1, m2, a, e, dt));
    const double period = 2 * Pi * std::sqrt(a * a * a / (m1 + m2));
    const long long steps = std::llround(period / dt);
    const CRunReport report = system.Run(steps);
    const SConservedQuantities& start = report.StartQuantities();
    const SConservedQuantities& end = report.EndQuantities();

    const double energy = -m1 * m2 / (2 * a);
    const double reduced = m1 * m2 / (m1 + m2);
    const double angular = reduced * std::sqrt((m1 + m2) * a * (1 - e * e));
    EXPECT_NEAR(start.Energy, energy, 1e-12 * std::fabs(energy) * 10);
    EXPECT_NEAR(start.AngularMomentum.z, angular, 1e-12);
    EXPECT_NEAR(end.Energy, energy, 1e-3 * std::fabs(energy));
    EXPECT_NEAR(end.AngularMomentum.z, angular, 1e-12);  // semi-implicit Euler keeps it exactly
    EXPECT_LT(end.Momentum.Length(), 1e-15);

    // Closest at periapsis, where it starts and whence it returns a period later.
    ASSERT_EQ(report.Pairs().size(), 1u);
    EXPECT_NEAR(report.Pairs()[0].Closest, a * (1 - e), 1e-3);
}

// A locked sun is a fixed well: the planet's energy in it holds, its
// momentum does not, and the sun's Velocity (which never moves it) counts
// for nothing.
TEST(RunReport, ALockedBodyStandsStill)
{
    const double m = 1e-3, rp = 0.5, vp = std::sqrt(1.0 * 1.5 / rp), dt = 1e-4;
    SLoaded system;
    system.FromText(Settings(dt, 2.0) + "\nPlanet\n\tMass\t1\n\tRadius\t0.001\n\tLocked\t1\n\tVelocity\t5,0,0\n" +
                    PlanetText(m, Vec(rp, 0, 0), Vec(0, vp, 0)));
    const CRunReport report = system.Run(20000);
    const SConservedQuantities& start = report.StartQuantities();
    const SConservedQuantities& end = report.EndQuantities();
    EXPECT_DOUBLE_EQ(start.Kinetic, 0.5 * m * vp * vp);
    EXPECT_NEAR(start.Energy, -m / (2 * 1.0), 1e-15);  // a = rp / (1 - e) = 1 for e = 0.5
    EXPECT_LT(RelativeDrift(start.Energy, end.Energy, start.EnergyScale), 1e-3);
    EXPECT_GT(RelativeDrift(start.Momentum, end.Momentum, start.MomentumScale), 0.1);
    EXPECT_NEAR(end.AngularMomentum.z, start.AngularMomentum.z, 1e-15);  // the force points at the sun
}

// Energy of the engine's law with any exponent and either sign of mass: an
// eccentric orbit (or a repelling pair) changes distance all the time, so a
// potential that did not belong to the force would show as a large drift.
struct SLawCase {
    double Exponent;
    double Mass2;
    double SpeedFactor;  // of the circular speed
};

class RunReportLaw : public testing::TestWithParam<SLawCase> {};

TEST_P(RunReportLaw, ConservesEnergyAndMomentumWeightedByAbsoluteMass)
{
    const SLawCase c = GetParam();
    const double m1 = 1.0, r = 1.0, dt = 1e-4;
    const double total = m1 + std::fabs(c.Mass2);
    // Circular relative speed for an attraction of G |m1 m2| / r^n.
    const double v = c.SpeedFactor * std::sqrt(total * std::pow(r, 1 - c.Exponent));
    const double w1 = std::fabs(c.Mass2) / total, w2 = m1 / total;
    SLoaded system;
    system.FromText(Settings(dt, c.Exponent) + PlanetText(m1, Vec(-w1 * r, 0, 0), Vec(0, -w1 * v, 0)) +
                    PlanetText(c.Mass2, Vec(w2 * r, 0, 0), Vec(0, w2 * v, 0.1)));
    const CRunReport report = system.Run(20000);
    const SConservedQuantities& start = report.StartQuantities();
    const SConservedQuantities& end = report.EndQuantities();
    // The bodies moved a good deal.
    EXPECT_GT(std::fabs(end.Kinetic - start.Kinetic), 0.05 * start.Kinetic) << c.Exponent;
    EXPECT_LT(RelativeDrift(start.Energy, end.Energy, start.EnergyScale), 1e-3) << c.Exponent;
    EXPECT_LT(RelativeDrift(start.Momentum, end.Momentum, start.MomentumScale), 1e-12) << c.Exponent;
    EXPECT_LT(RelativeDrift(start.AngularMomentum, end.AngularMomentum, start.AngularMomentumScale), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunReportLaw, testing::Values(
    SLawCase{2.0, 0.5, 0.7},     // Newton, unequal masses
    SLawCase{1.0, 1.0, 0.6},     // logarithmic potential
    SLawCase{1.5, 0.3, 0.8},
    SLawCase{2.5, 1.0, 0.95},
    SLawCase{2.0, -0.5, 0.5}));  // opposite signs: they push apart

TEST(RunReport, PairTableIsBoundedByTheNumberOfPlanets)
{
    for (const std::size_t count : {CRunReport::MaxPairBodies, CRunReport::MaxPairBodies + 1}) {
        std::string text = Settings(0.01, 2.0);
        for (std::size_t i = 0; i < count; ++i)
            text += PlanetText(1.0, Vec(static_cast<double>(i), 0.5 * static_cast<double>(i % 7), 0), Vec(0, 0, 0));
        SLoaded system;
        system.FromText(text);
        const CRunReport report = system.Run(3);
        std::ostringstream out, json;
        report.PrintText(out);
        report.PrintJson(json);
        if (count <= CRunReport::MaxPairBodies) {
            EXPECT_TRUE(report.PairsFollowed());
            EXPECT_EQ(report.Pairs().size(), count * (count - 1) / 2);
            EXPECT_NE(json.str().find("\"pairs_note\": null"), std::string::npos);
            EXPECT_NE(out.str().find("  and " + std::to_string(count * (count - 1) / 2 - CRunReport::MaxPrintedPairs) +
                                     " more pairs (--json lists them all)"),
                      std::string::npos)
                << out.str();
        } else {
            EXPECT_FALSE(report.PairsFollowed());
            EXPECT_TRUE(report.Pairs().empty());
            EXPECT_NE(out.str().find("not followed: 51 planets make 1275 pairs; the table is kept for up to 50 planets"),
                      std::string::npos)
                << out.str();
            EXPECT_NE(json.str().find("\"pairs\": null"), std::string::npos) << json.str();
        }
    }
}

TEST(RunReport, EnergyIsSummedOnlyUpToItsBound)
{
    // One massive planet more than the bound (and massless ones, which do not
    // count): momentum and kinetic energy are still there, the potential is not.
    std::string text = Settings(0.01, 2.0);
    for (std::size_t i = 0; i < MaxEnergyBodies + 1; ++i)
        text += PlanetText(1.0, Vec(static_cast<double>(i % 200), static_cast<double>(i / 200), 0), Vec(0, 1, 0));
    text += PlanetText(0.0, Vec(-5, -5, 0), Vec(1, 0, 0));
    SLoaded system;
    system.FromText(text);
    const CRunReport report = system.Run(0);
    const SConservedQuantities& start = report.StartQuantities();
    EXPECT_FALSE(start.EnergySummed);
    EXPECT_EQ(start.MassivePlanets, MaxEnergyBodies + 1);
    EXPECT_TRUE(std::isnan(start.Energy));
    EXPECT_DOUBLE_EQ(start.Momentum.y, static_cast<double>(MaxEnergyBodies + 1));
    EXPECT_DOUBLE_EQ(start.Kinetic, 0.5 * static_cast<double>(MaxEnergyBodies + 1));
    std::ostringstream out, json;
    report.PrintText(out);
    report.PrintJson(json);
    EXPECT_NE(out.str().find("energy            not summed: 20001 massive planets make 200010000 pairs; the potential "
                             "is summed for up to 20000"),
              std::string::npos)
        << out.str().substr(0, 2000);
    EXPECT_NE(json.str().find("\"energy\": null"), std::string::npos);
    EXPECT_NE(json.str().find("\"energy_note\": \"not summed: 20001 massive planets"), std::string::npos);
}

TEST(RunReport, CollisionsAndBodiesThatLeave)
{
    // Two planets run into each other and merge; a third is flung away far
    // faster than its escape speed.
    std::string text = Settings(0.01, 2.0, 0);
    text += "\nDrawing Settings\n\tSolarSystemScale\t1\n";
    text += "\nPlanet\n\tMass\t1\n\tRadius\t0.1\n\tPosition\t-1,0,0\n\tVelocity\t1,0,0\n";
    text += "\nPlanet\n\tMass\t1\n\tRadius\t0.1\n\tPosition\t1,0,0\n\tVelocity\t-1,0,0\n";
    text += "\nPlanet\n\tName\t\"Runaway\"\n\tMass\t0.001\n\tRadius\t0.001\n\tPosition\t0,2,0\n\tVelocity\t0,50,0\n";
    SLoaded system;
    system.FromText(text);
    const CRunReport report = system.Run(200);
    std::ostringstream out, json;
    report.PrintText(out);
    report.PrintJson(json);
    EXPECT_EQ(system.Document.Planets.GetSize(), 2u);
    EXPECT_NE(out.str().find("collisions: 1, planets 3 -> 2, at steps"), std::string::npos) << out.str();
    // The pair table starts again with the planets the merge left.
    const std::size_t merge = out.str().find("at steps ");
    ASSERT_NE(merge, std::string::npos);
    const long long mergeStep = std::stoll(out.str().substr(merge + 9));
    EXPECT_NE(out.str().find("(the planets as they are from step " + std::to_string(mergeStep) + " on, after the last merge)"),
              std::string::npos)
        << out.str();
    ASSERT_EQ(report.Pairs().size(), 1u);
    EXPECT_EQ(report.Pairs()[0].First, 0u);
    EXPECT_EQ(report.Pairs()[0].Second, 1u);
    EXPECT_GE(report.Pairs()[0].Step, mergeStep);
    EXPECT_NE(json.str().find("\"count\": 1, \"planets_at_start\": 3, \"planets_at_end\": 2"), std::string::npos)
        << json.str();
    // The starting size is about 2 (the runaway from the centre of mass, near
    // the origin): it has left once it is about 20 away, which takes about
    // 0.36 time units, 36 steps.
    EXPECT_NE(out.str().find("left the system (farther than 19.9"), std::string::npos) << out.str();
    const std::size_t line = out.str().find("Runaway at step ");
    ASSERT_NE(line, std::string::npos) << out.str();
    const long long step = std::stoll(out.str().substr(line + 16));
    EXPECT_GE(step, 30);
    EXPECT_LE(step, 45);
}

}  // namespace
