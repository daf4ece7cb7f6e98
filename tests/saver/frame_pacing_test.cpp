/*
 * Checks which ticks CFramePacing draws, steps and counts as the display, the surfaces and the
 * power source change. Plans asks for a run of ticks and writes each plan as a letter, so a whole
 * pattern is compared as one string. Each call moves the pacing on, so successive calls on one
 * object continue the same sequence. The table sets up a new object per case, and the later tests
 * change one object midway to check what it remembers.
 */
#include <gtest/gtest.h>

#include <string>

#include "saver/frame_pacing.h"

namespace {

// The plans of n ticks as letters: D drawn (and stepped and counted), s
// stepped and counted without a drawing, - nothing at all.
std::string Plans(CFramePacing& pacing, int n)
{
    std::string letters;
    for (int i = 0; i < n; ++i) {
        const STickPlan plan = pacing.NextTick();
        if (plan.Draw) {
            EXPECT_TRUE(plan.Step && plan.Count);
        }
        if (!plan.Step) {
            EXPECT_FALSE(plan.Draw || plan.Count);
        }
        // A tick that steps without counting becomes '?', which no expected string contains, so it
        // fails the comparison.
        letters += plan.Draw ? 'D' : plan.Step ? (plan.Count ? 's' : '?') : '-';
    }
    return letters;
}

struct SPacingCase {
    const char* Name;
    bool DisplayOn;
    int SurfacesSeen;    // of two named surfaces; -1: none named
    bool OnBattery;
    EBatteryFrameRate Rate;
    const char* Expected;  // six ticks
};

class Pacing : public testing::TestWithParam<SPacingCase> {};

TEST_P(Pacing, DecidesWhatEachTickDoes)
{
    const SPacingCase& c = GetParam();
    CFramePacing pacing;
    pacing.SetDisplayOn(c.DisplayOn);
    // The number seen is turned into one flag per surface: 1 gives surface 1 seen and surface 2
    // covered, 0 gives both covered. With -1 neither is named, and the pacing then counts as seen.
    if (c.SurfacesSeen >= 0) {
        pacing.SetSurfaceSeen(1, c.SurfacesSeen >= 1);
        pacing.SetSurfaceSeen(2, c.SurfacesSeen >= 2);
    }
    pacing.SetOnBattery(c.OnBattery);
    pacing.SetBatteryFrameRate(c.Rate);
    EXPECT_EQ(Plans(pacing, 6), c.Expected);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Pacing, testing::Values(
    SPacingCase{"Mains", true, -1, false, EBatteryFrameRate::Half, "DDDDDD"},
    SPacingCase{"Battery", true, -1, true, EBatteryFrameRate::Half, "DsDsDs"},
    SPacingCase{"BatteryAtFullRate", true, -1, true, EBatteryFrameRate::Full, "DDDDDD"},
    SPacingCase{"DisplayOff", false, -1, false, EBatteryFrameRate::Half, "------"},
    SPacingCase{"DisplayOffOnBattery", false, 2, true, EBatteryFrameRate::Half, "------"},
    SPacingCase{"EverySurfaceCovered", true, 0, false, EBatteryFrameRate::Half, "------"},
    SPacingCase{"EverySurfaceCoveredOnBattery", true, 0, true, EBatteryFrameRate::Half, "------"},
    SPacingCase{"OneOfTwoSeen", true, 1, false, EBatteryFrameRate::Half, "DDDDDD"},
    SPacingCase{"OneOfTwoSeenOnBattery", true, 1, true, EBatteryFrameRate::Half, "DsDsDs"}),
    [](const testing::TestParamInfo<SPacingCase>& info) { return std::string(info.param.Name); });

TEST(Pacing, SurfacesAreSeenUntilSaidOtherwiseAndForgotten)
{
    CFramePacing pacing;
    EXPECT_TRUE(pacing.CanBeSeen());
    EXPECT_TRUE(pacing.IsSurfaceSeen(7));  // never named
    pacing.SetSurfaceSeen(7, false);
    EXPECT_FALSE(pacing.IsSurfaceSeen(7));
    EXPECT_TRUE(pacing.IsSurfaceSeen(8));
    EXPECT_FALSE(pacing.CanBeSeen());  // the only surface named is covered
    pacing.SetSurfaceSeen(8, true);
    EXPECT_TRUE(pacing.CanBeSeen());
    pacing.SetDisplayOn(false);
    EXPECT_FALSE(pacing.IsSurfaceSeen(8));  // the display is off for every surface
    EXPECT_FALSE(pacing.CanBeSeen());
    pacing.SetDisplayOn(true);
    pacing.ForgetSurface(8);
    // Surface 7 is still named and covered, so forgetting the seen one hides the picture. Once 7
    // is forgotten too, no surface is named and the picture counts as seen again.
    EXPECT_FALSE(pacing.CanBeSeen());
    pacing.ForgetSurface(7);
    EXPECT_TRUE(pacing.CanBeSeen());
}

TEST(Pacing, OnBatteryThePictureComesBackWithADrawnTick)
{
    CFramePacing pacing;
    pacing.SetOnBattery(true);
    // The odd count matters: after "DsD" the next battery tick would be an undrawn one. The D that
    // opens the run after the pause therefore shows that the alternation started afresh, not that
    // it carried on.
    EXPECT_EQ(Plans(pacing, 3), "DsD");
    pacing.SetDisplayOn(false);
    EXPECT_EQ(Plans(pacing, 2), "--");
    pacing.SetDisplayOn(true);
    EXPECT_EQ(Plans(pacing, 3), "DsD");
    pacing.SetOnBattery(false);
    EXPECT_EQ(Plans(pacing, 2), "DD");
    pacing.SetOnBattery(true);
    // The same holds for a spell on mains: the last battery run also ended on a drawn tick, yet
    // this one begins with D.
    EXPECT_EQ(Plans(pacing, 2), "Ds");
}

}  // namespace
