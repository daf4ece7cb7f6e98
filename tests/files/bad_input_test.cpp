// Hostile system files: arbitrary bytes, huge lines, many sections. The reader
// must finish, keep its bounds and leave a usable document.
#include <gtest/gtest.h>

#include <random>

#include "tests/files/read_helpers.h"

namespace {

using namespace std::string_literals;

// These bounds hold after each read that runs to its end, whatever the text was. The solar planes
// may not be empty, because the default planes come back when the text supplies none.
void ExpectUsable(const CSystemDocument& d)
{
    EXPECT_FALSE(d.EnvironmentSettings.SolarPlanes.IsEmpty());
    EXPECT_LE(d.Planets.GetSize(), CSystemSerializer::MaxPlanets);
    EXPECT_LE(d.EnvironmentSettings.SolarPlanes.GetSize(), CSystemSerializer::MaxSolarPlanes);
    EXPECT_LE(d.TestParticleSets.GetSize(), CSystemSerializer::MaxTestParticleSets);
}

TEST(BadInput, RandomBytesAroundRealKeys)
{
    // Random mixes of section names, keys, separators and raw bytes.
    const std::string parts[] = {"Planet", "Solar Plane", "Drawing Settings", "Test Particle Set", "Name",
                                 "Mass", "Position", "Color", "DrawTrail", "\t", " ", "\n", "\r\n", "\r",
                                 "\"", "'", "(", ")", ",", "0x", "1e999", "-", "\0"s, "\xff\xfe", "9"};
    // A fixed seed makes a failing round repeatable. The standard fixes the sequence of mt19937,
    // and the plain remainders below keep the choices equal across standard libraries.
    std::mt19937 random(20240917);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int pieces = static_cast<int>(random() % 400);
        for (int i = 0; i < pieces; ++i) {
            if (random() % 4 == 0) text += static_cast<char>(random() % 256);
            else text += parts[random() % std::size(parts)];
        }
        CSystemDocument d;
        CNoteKeeper notes;
        ReadText(d, text, &notes);
        ExpectUsable(d);
        // Reading what was written gives the same text again.
        CSystemDocument again;
        // The written texts are compared, not the documents. The first write may drop digits
        // (1.23456789 becomes 1.23457), but writing what was read back must change nothing more.
        ReadText(again, WriteText(d));
        EXPECT_EQ(WriteText(again), WriteText(d));
    }
}

TEST(BadInput, NulBytesAreOrdinaryCharacters)
{
    CSystemDocument d;
    // The s suffix keeps the text beyond its first NUL. "Planet\0" differs from the header, so
    // Mass 1 lies outside any section, and the number after the second header ends at its NUL.
    ReadText(d, "Planet\0\nMass 1\n\nPlanet\nMass\t5\0junk\nName \"a\0b\"\n"s);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Mass, 5);
    EXPECT_EQ(d.Planets[0].Name, "a\0b"s);
}

TEST(BadInput, ALoneCarriageReturnDoesNotEndALine)
{
    CSystemDocument d;
    // Up to the first line feed this is one long line, so Mass 3 has no section to go to.
    // "Mass\t4\r\r\n" loses one CR, and the other stays in the value without spoiling the 4 or
    // ending the section.
    ReadText(d, "Planet\rMass 2\r\rPlanet\nMass 3\r\n\nPlanet\nMass\t4\r\r\nRadius 5\r\n");
    ASSERT_EQ(d.Planets.GetSize(), 1u);  // the first line is no header
    EXPECT_EQ(d.Planets[0].Mass, 4);
    EXPECT_EQ(d.Planets[0].Radius, 5);
}

TEST(BadInput, MultiMegabyteLines)
{
    const std::string digits(8 << 20, '7');
    CSystemDocument d;
    // Each of the first three values is 8 MiB long. The cut must drop the rest of a line up to its
    // line feed, or leftover digits would show up as lines of their own and end the section.
    ReadText(d, "Planet\nRadius 0." + digits + "\nName \"" + digits + "\"\nMass " + digits + "\n" +
                    std::string(8 << 20, ' ') + "Charge 2\n");
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_DOUBLE_EQ(d.Planets[0].Radius, 7.0 / 9.0);
    // Lines are cut at 1 MiB: the name keeps what fits, without its quote.
    EXPECT_EQ(d.Planets[0].Name.size(), CByteLineSource::MaxLineLength - 6);
    // Even the digits left after the cut make a number far beyond the range of a double.
    EXPECT_EQ(d.Planets[0].Mass, std::numeric_limits<double>::infinity());
    EXPECT_EQ(d.Planets[0].Charge, 0);  // the blank run was cut before the key
}

TEST(BadInput, SectionCountsAreBounded)
{
    std::string text;
    // The empty line ends each section. Without it the next header would be read as a line of the
    // open planet.
    for (std::size_t i = 0; i < CSystemSerializer::MaxPlanets + 3; ++i) text += "Planet\n\n";
    for (std::size_t i = 0; i < CSystemSerializer::MaxSolarPlanes + 2; ++i) text += "Solar Plane\nSize 2\n\n";
    for (std::size_t i = 0; i < CSystemSerializer::MaxTestParticleSets + 1; ++i) text += "Test Particle Set\n\n";
    CSystemDocument d;
    CNoteKeeper notes;
    ReadText(d, text, &notes);
    EXPECT_EQ(d.Planets.GetSize(), CSystemSerializer::MaxPlanets);
    EXPECT_EQ(d.EnvironmentSettings.SolarPlanes.GetSize(), CSystemSerializer::MaxSolarPlanes);
    EXPECT_EQ(d.TestParticleSets.GetSize(), CSystemSerializer::MaxTestParticleSets);
    // One note for each section over its limit: 3 planets, 2 planes and 1 particle set. The Size
    // lines of the dropped planes add none.
    ASSERT_EQ(notes.Notes.size(), 6u);
    EXPECT_EQ(notes.Notes[0].Kind, EReadNoteKind::RecordDropped);
    EXPECT_EQ(notes.Notes[0].LineNumber, 2 * CSystemSerializer::MaxPlanets + 1);
    EXPECT_EQ(notes.Notes[0].Line, "Planet");
}

TEST(BadInput, OverflowingNumbersKeepTheirLimits)
{
    CSystemDocument d;
    ReadText(d, "Drawing Settings\nTrailLength 99999999999999999999\nSelectedPlanet -0x80000001\n"
                "SolarSystemScale 1e400\nSolarSystemUserFactor -1e-400\n\nPlanet\nColor 1e300,-1e300,2147483648\n");
    EXPECT_EQ(d.DrawingSettings.TrailLength, 2147483647);
    // -0x80000001 is one below the smallest 32-bit integer and stops at that limit. The limit is
    // written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(d.DrawingSettings.SelectedPlanet, -2147483647 - 1);
    EXPECT_EQ(d.DrawingSettings.SolarSystemScale, std::numeric_limits<double>::infinity());
    EXPECT_EQ(d.DrawingSettings.SolarSystemUserFactor, 0.0);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    // None of the three amounts fits 32 bits, so each becomes 0; they do not stop at a limit as
    // the integer keys do.
    EXPECT_EQ(d.Planets[0].Color.ambient, (SRGBA{0, 0, 0, 1}));
}

}  // namespace
