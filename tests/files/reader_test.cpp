// The system file reader: sections, key lines, the planet rules, resets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/files/read_helpers.h"

namespace {

TEST(Reader, KeyLinesSplitAtTabsAndBlanks)
{
    CSystemDocument d;
    // A run of tabs and blanks counts as one separator, and the blanks before Mass and after 7 add
    // no fields. Each key line therefore has exactly two fields.
    ReadText(d, "Planet\n\tRadius\t5\n  Mass   7  \nCharge 3\n\t\t\tLocked\t \t1\n");
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Radius, 5);
    EXPECT_EQ(d.Planets[0].Mass, 7);
    EXPECT_EQ(d.Planets[0].Charge, 3);
    EXPECT_TRUE(d.Planets[0].Locked);
}

TEST(Reader, BlanksInAVectorEndThePlanetSection)
{
    CSystemDocument d;
    CNoteKeeper notes;
    ReadText(d, "Planet\n\tMass\t2\n\tPosition\t1, 2, 3\n\tRadius\t9\n", &notes);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Mass, 2);
    EXPECT_EQ(d.Planets[0].Radius, 0);  // read outside any section
    EXPECT_EQ(d.Planets[0].CurrentPosition(), CVector3D());
    ASSERT_EQ(notes.Notes.size(), 2u);
    EXPECT_EQ(notes.Notes[0].LineNumber, 3u);
    EXPECT_EQ(notes.Notes[0].Kind, EReadNoteKind::SectionEndedEarly);
    EXPECT_EQ(notes.Notes[1].LineNumber, 4u);
    EXPECT_EQ(notes.Notes[1].Kind, EReadNoteKind::SkippedLine);
}

TEST(Reader, SettingsHeadersAreInterchangeable)
{
    CSystemDocument d;
    // One header opens keys of all five settings groups, as the checks below show. Integers follow
    // their prefix: 010 is octal 8 and 0x10 is 16.
    ReadText(d, "Fun Controls\n\tLookAtPlanet\t2\n\tG\t6.67e-011\n\tStarsNumber\t10\n\tTrailLength\t010\n"
                "\tFieldOfView\t45.5\n\tMaxSimulationSteps\t0x10\n");
    EXPECT_EQ(d.ViewControls.LookAtPlanet, 2);
    EXPECT_EQ(d.SimulationSettings.G, 6.67e-11);
    EXPECT_EQ(d.EnvironmentSettings.StarsNumber, 10);
    EXPECT_EQ(d.DrawingSettings.TrailLength, 8);
    EXPECT_EQ(d.FunControls.FieldOfView, 45.5f);
    EXPECT_EQ(d.SimulationSettings.MaxSimulationSteps, 16);
}

TEST(Reader, EffectiveScaleFollowsBothKeysInEitherOrder)
{
    // EffectiveScale is the product of both keys, 3 * 2 = 6. It has to be right after either key
    // comes last, so both orders are run.
    for (const char* text : {"Drawing Settings\nSolarSystemUserFactor 3\nSolarSystemScale 2\n",
                             "Drawing Settings\nSolarSystemScale 2\nSolarSystemUserFactor 3\n"}) {
        CSystemDocument d;
        ReadText(d, text);
        EXPECT_EQ(d.DrawingSettings.EffectiveScale, 6) << text;
    }
    CSystemDocument only;
    ReadText(only, "View Controls\nSolarSystemUserFactor 3\n");
    // The missing SolarSystemScale counts as 1, which leaves the user factor of 3.
    EXPECT_EQ(only.DrawingSettings.EffectiveScale, 3);
}

TEST(Reader, KeysOfOtherSectionsAreSkipped)
{
    CSystemDocument d;
    CNoteKeeper notes;
    // An unknown key costs only its own line and the section reads on: G 2 follows the misplaced
    // Radius, and Radius 4 follows the misplaced G.
    ReadText(d, "Simulation Settings\nRadius 5\nG 2\n\nPlanet\nG 3\nType star\nRadius 4\n", &notes);
    EXPECT_EQ(d.SimulationSettings.G, 2);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Radius, 4);
    ASSERT_EQ(notes.Notes.size(), 2u);  // Type is accepted silently
    EXPECT_EQ(notes.Notes[0].Kind, EReadNoteKind::UnknownKey);
    EXPECT_EQ(notes.Notes[0].LineNumber, 2u);
    // For a key that belongs to another kind of section, the message names that kind.
    EXPECT_NE(notes.Notes[0].Message.find("Planet key"), std::string::npos);
    EXPECT_EQ(notes.Notes[1].LineNumber, 6u);
}

TEST(Reader, PlanetNameLines)
{
    CSystemDocument d;
    // Name lines are exempt from the two-field rule. "Big Red Spot" splits into four fields with
    // its key, yet Mass 1 after it still reaches the same planet.
    ReadText(d, "Planet\n\tName\t\"Big Red Spot\"\n\tMass\t1\n\n"
                "Planet\n\tName\t\"\"\n\n"
                "Planet\nName \"Open ended\n\n"
                "Planet\n\tName\tbare\n\n"
                "Planet\n\tName\n\tMass\t5\n\n"
                "Planet\n\n");
    ASSERT_EQ(d.Planets.GetSize(), 6u);
    EXPECT_EQ(d.Planets[0].Name, "Big Red Spot");
    EXPECT_EQ(d.Planets[0].Mass, 1);
    EXPECT_EQ(d.Planets[1].Name, "");
    EXPECT_EQ(d.Planets[2].Name, "Open ended");
    // A value without quotes gives an empty name. The default "planet" remains only when there is
    // no Name line, as in the last section.
    EXPECT_EQ(d.Planets[3].Name, "");
    EXPECT_EQ(d.Planets[4].Name, "");  // "Name" alone: empty name, the section reads on
    EXPECT_EQ(d.Planets[4].Mass, 5);
    EXPECT_EQ(d.Planets[5].Name, "planet");
}

TEST(Reader, AnEmptyPlanetSectionGivesADefaultPlanet)
{
    CSystemDocument d;
    // The end of the text closes the open section just as an empty line does, so the planet is
    // added.
    ReadText(d, "Planet\n");
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    const CPlanet& p = d.Planets[0];
    EXPECT_EQ(p.Name, "planet");
    EXPECT_EQ(p.Color, GreenMaterial);
    EXPECT_TRUE(p.DrawTrail);
    EXPECT_EQ(p.SphereResolution, 50);
    EXPECT_EQ(p.Orientation, CVector3D(1, 1, 6));
}

TEST(Reader, PositionAndDrawTrailFollowThePositionRule)
{
    CSystemDocument d;
    // While DrawTrail is on, which is the default, Position lines append to PositionHistory. With
    // DrawTrail 0 the place ends up in Position and the history is empty, whichever of the two
    // keys comes first.
    ReadText(d, "Planet\nPosition 1,2,3\nDrawTrail 0\n\n"
                "Planet\nPosition 1,2,3\nPosition 4,5,6\n\n"
                "Planet\nDrawTrail 0\nPosition 7,8,9\n\n");
    ASSERT_EQ(d.Planets.GetSize(), 3u);
    EXPECT_EQ(d.Planets[0].Position, CVector3D(1, 2, 3));
    EXPECT_TRUE(d.Planets[0].PositionHistory.IsEmpty());
    EXPECT_FALSE(d.Planets[0].DrawTrail);
    EXPECT_EQ(d.Planets[1].PositionHistory.GetSize(), 2u);
    // With a trail, the current position is the last one appended.
    EXPECT_EQ(d.Planets[1].CurrentPosition(), CVector3D(4, 5, 6));
    EXPECT_EQ(d.Planets[2].Position, CVector3D(7, 8, 9));
    EXPECT_TRUE(d.Planets[2].PositionHistory.IsEmpty());
}

TEST(Reader, AHeaderRightAfterAPlanetIsAnUnknownKey)
{
    CSystemDocument d;
    CNoteKeeper notes;
    // "Solar Plane" has two fields, so inside a planet it reads as a key "Solar" with the value
    // "Plane". The section stays open, and Display and Size become unknown planet keys too, which
    // makes three notes.
    ReadText(d, "Planet\nMass 3\nSolar Plane\nDisplay 0\nSize 4\n\nPlanet\n", &notes);
    ASSERT_EQ(d.Planets.GetSize(), 2u);
    EXPECT_EQ(d.Planets[0].Mass, 3);
    ASSERT_EQ(d.EnvironmentSettings.SolarPlanes.GetSize(), 3u);  // the defaults
    // Display 0 did not reach a plane.
    EXPECT_TRUE(d.EnvironmentSettings.SolarPlanes[0].Display);
    ASSERT_EQ(notes.Notes.size(), 3u);
    EXPECT_EQ(notes.Notes[0].LineNumber, 3u);
    // The message for a header in this place points to the empty line that should come before it.
    EXPECT_NE(notes.Notes[0].Message.find("empty line"), std::string::npos);
}

TEST(Reader, AOneFieldHeaderEndsASectionAndIsConsumed)
{
    CSystemDocument d;
    CNoteKeeper notes;
    // "Planet" alone is one field, so it ends the settings section. The line is not looked at
    // again as a header, and Mass 3 is then skipped outside any section. The empty line after it
    // lets the next header count.
    ReadText(d, "Drawing Settings\nTrailSize 2\nPlanet\nMass 3\n\nTest Particle Set\nXRange 1,2,3\n", &notes);
    EXPECT_EQ(d.DrawingSettings.TrailSize, 2);
    EXPECT_EQ(d.Planets.GetSize(), 0u);
    ASSERT_EQ(d.TestParticleSets.GetSize(), 1u);
    EXPECT_EQ(d.TestParticleSets[0].XRange, CVector3D(1, 2, 3));
    EXPECT_TRUE(d.TestParticleSets[0].IsEmpty());
    ASSERT_GE(notes.Notes.size(), 2u);
    EXPECT_EQ(notes.Notes[0].Kind, EReadNoteKind::SectionEndedEarly);
    EXPECT_EQ(notes.Notes[0].LineNumber, 3u);
    EXPECT_EQ(notes.Notes[1].Kind, EReadNoteKind::SkippedLine);
}

TEST(Reader, TheThreeFieldParticleHeaderEndsASection)
{
    CSystemDocument d;
    // Three fields end the planet section just as one field does, and the header is used up.
    // YRange then has no section and no particle set is made.
    ReadText(d, "Planet\nMass 1\nTest Particle Set\nYRange 1,1,1\n");
    EXPECT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.TestParticleSets.GetSize(), 0u);
}

TEST(Reader, SolarPlaneSectionsReplaceTheDefaults)
{
    CSystemDocument d;
    // The first Solar Plane section clears the three default planes and later ones append, so the
    // result is 2 planes and not 5. A section without keys gives a plane with default values.
    ReadText(d, "Solar Plane\nNormal (0,1,0)\nSize 20\nWarp 1\n\nSolar Plane\n\n");
    ASSERT_EQ(d.EnvironmentSettings.SolarPlanes.GetSize(), 2u);
    EXPECT_EQ(d.EnvironmentSettings.SolarPlanes[0].Normal, CVector3D(0, 1, 0));
    EXPECT_EQ(d.EnvironmentSettings.SolarPlanes[0].Size, 20);
    EXPECT_TRUE(d.EnvironmentSettings.SolarPlanes[0].Warp);
    EXPECT_EQ(d.EnvironmentSettings.SolarPlanes[1], CSolarPlane());
}

TEST(Reader, CommentsAndIndentation)
{
    CSystemDocument d;
    CNoteKeeper notes;
    // An apostrophe at the start of a line, or after tabs only, makes a silent comment, even with
    // three fields as in "' Radius 9". After blanks it is ordinary text: "'Radius 8" is an unknown
    // key, and "' two words" ends the section.
    ReadText(d, "' a system\nPlanet\n'Mass 9\n\t\t' Radius 9\nMass 2\n  'Radius 8\nRadius 1\n  ' two words\nRadius 7\n",
             &notes);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Mass, 2);
    EXPECT_EQ(d.Planets[0].Radius, 1);  // the blank-indented comment with three fields ended the section
    ASSERT_EQ(notes.Notes.size(), 3u);
    EXPECT_EQ(notes.Notes[0].Kind, EReadNoteKind::UnknownKey);  // "'Radius 8"
    EXPECT_EQ(notes.Notes[1].Kind, EReadNoteKind::SectionEndedEarly);
    EXPECT_EQ(notes.Notes[2].Kind, EReadNoteKind::SkippedLine);
}

TEST(Reader, AHeaderWithATrailingBlankIsNotAHeader)
{
    CSystemDocument d;
    // A header must match to the last character. The first Mass line therefore lies outside any
    // section and only the second planet exists.
    ReadText(d, "Planet \nMass 3\n\nPlanet\nMass 4\n");
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Mass, 4);
}

TEST(Reader, ALineOfBlanksEndsASection)
{
    CSystemDocument d;
    CNoteKeeper notes;
    ReadText(d, "Planet\nMass 3\n   \nMass 4\n", &notes);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.Planets[0].Mass, 3);
    ASSERT_EQ(notes.Notes.size(), 1u);
    EXPECT_EQ(notes.Notes[0].LineNumber, 4u);
}

TEST(Reader, MalformedValuesFallBackAndKeepTheSection)
{
    CSystemDocument d;
    CNoteKeeper notes;
    // A bad value never ends the section, so Locked 1 is still read. An unreadable value
    // overwrites the field with its fallback, while "3km" keeps the 3 and is only noted.
    ReadText(d, "Planet\nMass heavy\nColor red\nRadius 3km\nPosition 1,2\nLocked 1\n", &notes);
    ASSERT_EQ(d.Planets.GetSize(), 1u);
    const CPlanet& p = d.Planets[0];
    EXPECT_EQ(p.Mass, 0);
    // An unreadable colour gives SMaterial(), not the GreenMaterial of a planet without a Color
    // line.
    EXPECT_EQ(p.Color, SMaterial());
    EXPECT_EQ(p.Radius, 3);
    EXPECT_EQ(p.CurrentPosition(), CVector3D());
    EXPECT_TRUE(p.Locked);
    ASSERT_EQ(notes.Notes.size(), 4u);
    EXPECT_EQ(notes.Notes[0].Kind, EReadNoteKind::BadValue);
    EXPECT_EQ(notes.Notes[2].Kind, EReadNoteKind::TrailingText);
    EXPECT_EQ(notes.Notes[3].Kind, EReadNoteKind::BadValue);
}

TEST(Reader, AFileWithoutSectionsGivesTheDefaults)
{
    CSystemDocument d;
    // The read still finishes normally, and that is when the three default planes are put in.
    ReadText(d, "hello\nworld\n\n'\n");
    EXPECT_EQ(d.Planets.GetSize(), 0u);
    EXPECT_EQ(d.EnvironmentSettings.SolarPlanes.GetSize(), 3u);
    EXPECT_EQ(d.SimulationSettings.MaxSimulationSteps, 100000);
}

TEST(Reader, ASecondLoadLeavesNoTraceOfTheFirst)
{
    CSystemDocument d;
    ReadText(d, "Simulation Settings\nG 5\nTimestep 1\n\nDrawing Settings\nSolarSystemScale 4\n\n"
                "Solar Plane\n\nTest Particle Set\n\nPlanet\n\nPlanet\n\nPlanet\n\nPlanet\n");
    ASSERT_EQ(d.Planets.GetSize(), 4u);
    // Each read resets the whole document first, including lists and settings that the new text
    // never mentions.
    ReadText(d, "Planet\nMass 1\n");
    EXPECT_EQ(d.Planets.GetSize(), 1u);
    EXPECT_EQ(d.TestParticleSets.GetSize(), 0u);
    EXPECT_EQ(d.EnvironmentSettings.SolarPlanes.GetSize(), 3u);
    EXPECT_EQ(d.SimulationSettings.G, 1);
    EXPECT_EQ(d.SimulationSettings.Timestep, 0.01);
    // The derived scale has to be reset along with its factors, or it would still be 4.
    EXPECT_EQ(d.DrawingSettings.EffectiveScale, 1);
}

// A source that fails after a number of lines, like a broken download.
class CFailingSource : public CLineSource {
public:
    CFailingSource(std::string text, int failAfter) : m_lines(std::move(text)), m_left(failAfter) {}
    bool ReadLine(std::string& line) override
    {
        // The count is compared before it is lowered, so failAfter lines are served and the next
        // call throws. With 8, that is the ninth call.
        if (m_left-- == 0) throw std::runtime_error("connection lost");
        return m_lines.ReadLine(line);
    }

private:
    CStringLineSource m_lines;
    int m_left;
};

TEST(Reader, AFailingSourceStopsTheReadAtOnce)
{
    CSystemDocument d;
    CSystemSerializer serializer(d);
    CFailingSource source("Simulation Settings\nG 3\n\nPlanet\nMass 1\n\nPlanet\nMass 2\nRadius 1\n", 8);
    EXPECT_THROW(serializer.ReadSystem(source), std::runtime_error);
    EXPECT_EQ(d.SimulationSettings.G, 3);
    // A planet joins the document only when its section ends.
    ASSERT_EQ(d.Planets.GetSize(), 1u);  // the second planet was in progress
    EXPECT_EQ(d.Planets[0].Mass, 1);
    // Default planes are added after the last line, so a read that throws leaves none. Code that
    // needs at least one plane can rely on it only after a completed read.
    EXPECT_TRUE(d.EnvironmentSettings.SolarPlanes.IsEmpty());
}

}  // namespace
