// The system file writer: exact bytes, and read -> write -> read round trips.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "tests/files/read_helpers.h"

namespace {

// Checks the system file text from both sides: documents filled in code or read from text go
// through WriteText, and the result is compared with a stored fixture or with a second write. The
// first test pins the writer to written.zlm and the third reads that same fixture and must write
// it again, so a format change touches both. The later tests read, write and read once more,
// comparing documents as well as text. Fixture opens in binary mode so that the \r\n line ends
// survive, and a missing file is recorded as a failure without stopping the test.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(ZELMORA_SOURCE_DIR) + "/tests/files/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Writer, WritesTheExactBytes)
{
    CSystemDocument d;
    d.SimulationSettings.G = 6.67e-11;
    d.EnvironmentSettings.AddDefaultSolarPlanes();
    CPlanet earth;
    earth.Name = "Earth";
    d.Planets.Add(earth);
    CPlanet other;
    other.Name = "Say \"hi\"";
    other.Radius = 1.5e10;
    other.Mass = -2;
    other.SetPosition({1, 2, 3});
    other.SetPosition({7, 8, 9});  // the newest history entry is written
    // The first component has more digits than the writer keeps, so this line also exercises
    // rounding to six significant digits.
    other.Velocity = {1.23456789, 0, 0};
    other.Locked = true;
    other.HasRings = true;
    other.LightSource = true;
    // Files hold colours as 0 to 255, so the middle channel is built from the whole step 128; a
    // plain 0.5 would fall at 127.5, between two steps.
    other.Color = SMaterial(1.0f, static_cast<float>(128 / 255.0), 0.0f, 1.0f);
    d.Planets.Add(other);
    CTestParticleSet set;
    set.XRange = {1, 2, 3};
    set.ZRange = {-1, -0.5, 1e-5};
    set.Add(CPlanet());  // particles are not written
    d.TestParticleSets.Add(set);
    EXPECT_EQ(WriteText(d), Fixture("written.zlm"));
}

TEST(Writer, WithoutRecordsTheirSectionsAreAbsent)
{
    CSystemDocument d;
    const std::string text = WriteText(d);
    EXPECT_EQ(text.find("Solar Plane"), std::string::npos);
    // The line break before and the \r after pin a whole line, so a key that merely contains the
    // word, such as SelectedPlanet, does not match.
    EXPECT_EQ(text.find("\nPlanet\r"), std::string::npos);
    EXPECT_EQ(text.find("Test Particle Set"), std::string::npos);
    // The last line end is followed by one empty line, so a file without records still closes its
    // last section.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_EQ(text.find("\tType\t"), std::string::npos);
}

TEST(Writer, ReadingTheFixtureGivesItBack)
{
    CSystemDocument d;
    ReadText(d, Fixture("written.zlm"));
    // A fatal check, because the lines below index the second planet.
    ASSERT_EQ(d.Planets.GetSize(), 2u);
    EXPECT_EQ(d.Planets[1].Name, "Say ");  // the name stops at its first quote
    // Of the two positions set in the first test, the later one is what the file carries; reading
    // puts it in Position and leaves the history empty.
    EXPECT_EQ(d.Planets[1].Position, CVector3D(7, 8, 9));
    EXPECT_TRUE(d.Planets[1].PositionHistory.IsEmpty());
    // The green default comes back with its colour as specular.
    EXPECT_EQ(d.Planets[0].Color, SMaterial(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_EQ(d.TestParticleSets.GetSize(), 1u);
    EXPECT_TRUE(d.TestParticleSets[0].IsEmpty());
    EXPECT_EQ(d.TestParticleSets[0].ZRange, CVector3D(-1, -0.5, 1e-5));
    CPlanet& named = d.Planets[1];
    // Reading cut the name at its inner quote, so it has to be restored before the rewritten text
    // can equal the fixture.
    named.Name = "Say \"hi\"";
    const std::string again = WriteText(d);
    EXPECT_EQ(again, Fixture("written.zlm"));
}

TEST(Writer, RoundTripKeepsEverySettingToSixDigits)
{
    const std::string text =
        "Simulation Settings\nMaxSimulationSteps 1234\nG 0.000123456789\nDistanceExponent 2.5\nTimestep 0.001\n"
        "AnimationSpeed 3\nCollisionType 0\nCollisionsUseTrueRadii 1\nTestParticlesXRange 1,2,3\n\n"
        "Drawing Settings\nSolarSystemScale 0.5\nSolarSystemUserFactor 4\nRadiiScaling 0.25\nTrailType 3\n"
        "TrailLength 2000\nTrailFade 0\nSelectedPlanet 1\nLightingAmbient 0.3\nVectorsDisplayVelocity 1\n\n"
        "Environment Settings\nStarsNumber 100\nReverseBackground 1\nFieldVisualizationType 2\n\n"
        "Solar Plane\nNormal 0,0.6,0.8\nWarp 1\nWarpScaling 0.5\n\n"
        "View Controls\nLookAtOption 2\nViewPosition -10,5,1e12\nRotatedReferenceFrame 1\n\n"
        "Fun Controls\nFieldOfView 33.3\n\n"
        "Planet\nName \"Sun\"\nMass 1000\nRadius 2\nColor 255,255,0\nLightSource 1\nDrawTrail 0\n\n"
        "Planet\nName \"Moon of Sun\"\nMass 1e-3\nPosition 10,0,0\nVelocity 0,10,0\nHasRings 1\n"
        "Orientation 0,1,0\nCharge -1\nDrawAsPoint 1\nSphereResolution 20\n\n"
        "Test Particle Set\nXRange -5,5,10\n\n";
    CSystemDocument first;
    ReadText(first, text);
    const std::string written = WriteText(first);
    CSystemDocument second;
    ReadText(second, written);
    // The comparison is between two writes, not with the input, which has bare \n line ends and
    // longer numbers. Rounding happens in the first write, so the second must change nothing.
    EXPECT_EQ(WriteText(second), written);

    EXPECT_EQ(second.SimulationSettings.MaxSimulationSteps, 1234);
    // The input 0.000123456789 comes back with six significant digits, leading zeros not counted.
    EXPECT_EQ(second.SimulationSettings.G, 0.000123457);
    EXPECT_TRUE(second.SimulationSettings.CollisionsUseTrueRadii);
    // The input has no such key: 2 is SolarSystemScale 0.5 times SolarSystemUserFactor 4.
    EXPECT_EQ(second.DrawingSettings.EffectiveScale, 2);
    EXPECT_EQ(second.DrawingSettings.TrailLength, 2000);
    EXPECT_EQ(second.EnvironmentSettings.SolarPlanes.GetSize(), 1u);
    EXPECT_EQ(second.EnvironmentSettings.SolarPlanes[0], first.EnvironmentSettings.SolarPlanes[0]);
    EXPECT_EQ(second.ViewControls.ViewPosition, CVector3D(-10, 5, 1e12));
    EXPECT_EQ(second.FunControls.FieldOfView, 33.3f);
    ASSERT_EQ(second.Planets.GetSize(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const CPlanet& a = first.Planets[i];
        const CPlanet& b = second.Planets[i];
        EXPECT_EQ(a.Name, b.Name);
        // Exact equality holds because 1000 and 1e-3 fit in six digits.
        EXPECT_EQ(a.Mass, b.Mass);
        EXPECT_EQ(a.CurrentPosition(), b.CurrentPosition());
        EXPECT_EQ(a.Velocity, b.Velocity);
        EXPECT_EQ(a.Color.ambient, b.Color.ambient);
        EXPECT_EQ(a.DrawTrail, b.DrawTrail);
        EXPECT_EQ(a.Charge, b.Charge);
    }
    EXPECT_EQ(second.TestParticleSets[0].XRange, CVector3D(-5, 5, 10));
}

TEST(Writer, InfinityReadsBackAsInfinity)
{
    CSystemDocument d;
    // 1e999 is beyond the range of a double, while -1e300 fits a double but not the float that
    // holds FieldOfView, whose limit is about 3.4e38.
    ReadText(d, "Simulation Settings\nG 1e999\n\nFun Controls\nFieldOfView -1e300\n");
    const double infinity = std::numeric_limits<double>::infinity();
    // Fatal, since the round trip below proves nothing about infinity unless the first read
    // produced it.
    ASSERT_EQ(d.SimulationSettings.G, infinity);
    ASSERT_EQ(d.FunControls.FieldOfView, -std::numeric_limits<float>::infinity());
    CSystemDocument again;
    ReadText(again, WriteText(d));
    EXPECT_EQ(again.SimulationSettings.G, infinity);
    EXPECT_EQ(again.FunControls.FieldOfView, -std::numeric_limits<float>::infinity());
}

}  // namespace
