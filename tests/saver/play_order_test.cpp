// The order of the systems across starts of the saver: in turn, shuffled
// (a new order at every start, each system once a round) and carrying on
// after the system shown last time, by its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/system_source.h"
#include "tests/saver/support/headless_surface.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// A system that one can tell from the others by its G.
std::string SystemWithG(int g)
{
    return "Simulation Settings\r\nG\t" + std::to_string(g) +
           "\r\n\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t1\r\n";
}

std::string FileName(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "s%02d.zlm", n);
    return name;
}

class PlayOrder : public testing::Test {
protected:
    PlayOrder() : m_store("ZELMORA_SETTINGS_FILE", m_folder / "settings"), m_data("XDG_DATA_HOME", m_folder / "data")
    {
        for (int n = 1; n <= 12; ++n) m_folder.WriteFile(FileName(n), SystemWithG(n));
    }
    ~PlayOrder() override { g_SettingsOverrides = {}; }

    // One start of the saver, one frame per system: the G of every system
    // shown in the given number of frames, in order.
    std::vector<int> Run(int frames)
    {
        CreateGlobals();
        SystemIndex = 1;
        FramesShown = 0;
        g_SettingsOverrides = {};
        g_SettingsOverrides.Folder = m_folder.Path();
        g_SettingsOverrides.FramesPerSystem = 1;
        CHeadlessSurface surface;
        ScreenSaverProc(surface, ESaverMessage::Create);
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i) {
            ScreenSaverProc(surface, ESaverMessage::Timer);
            shown.push_back(static_cast<int>(g_Document->SimulationSettings.G));
        }
        ScreenSaverProc(surface, ESaverMessage::Destroy);
        ReleaseGlobals();
        return shown;
    }
    void StoreOrder(const char* word) { ASSERT_TRUE(WriteSetting("Order", word)); }

    static bool IsPermutation(std::vector<int> round)
    {
        std::sort(round.begin(), round.end());
        for (int i = 0; i < 12; ++i)
            if (round[static_cast<std::size_t>(i)] != i + 1) return false;
        return round.size() == 12;
    }

    CTempFolder m_folder;
    CScopedEnvironment m_store;
    CScopedEnvironment m_data;
};

TEST_F(PlayOrder, InTurnStartsWithTheFirstEveryTime)
{
    const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1};
    EXPECT_EQ(Run(13), expected);
    EXPECT_EQ(Run(13), expected);
}

TEST_F(PlayOrder, ShuffledStartsGiveDifferentOrdersOfEverySystemOnce)
{
    StoreOrder("shuffle");
    const std::vector<int> first = Run(24), second = Run(24);
    for (const std::vector<int>* run : {&first, &second}) {
        EXPECT_TRUE(IsPermutation({run->begin(), run->begin() + 12})) << testing::PrintToString(*run);
        EXPECT_TRUE(IsPermutation({run->begin() + 12, run->end()})) << testing::PrintToString(*run);
    }
    // Two orders of twelve agree by chance once in 479001600 starts.
    EXPECT_NE(std::vector<int>(first.begin(), first.begin() + 12), std::vector<int>(second.begin(), second.begin() + 12));
}

TEST_F(PlayOrder, CarryOnStartsAfterTheSystemShownLast)
{
    StoreOrder("continue");
    EXPECT_EQ(Run(3), (std::vector<int>{1, 2, 3}));
    std::string last;
    ASSERT_TRUE(ReadSetting("LastSystem", last));
    EXPECT_EQ(last, "s03.zlm");  // the name, not the position
    EXPECT_EQ(Run(2), (std::vector<int>{4, 5}));

    // The last one shown is gone, and a file came before it: the saver
    // carries on with the first name after the last one's.
    ASSERT_EQ(std::remove((m_folder / "s05.zlm").c_str()), 0);
    m_folder.WriteFile("s00.zlm", SystemWithG(99));
    EXPECT_EQ(Run(1), (std::vector<int>{6}));

    // After the last file it goes round to the first.
    ASSERT_TRUE(WriteSetting("LastSystem", "s12.zlm"));
    EXPECT_EQ(Run(2), (std::vector<int>{99, 1}));
    // Beyond every name, or a name unknown at all: from the first.
    ASSERT_TRUE(WriteSetting("LastSystem", "zz.zlm"));
    EXPECT_EQ(Run(1), (std::vector<int>{99}));
}

TEST_F(PlayOrder, CarryOnThroughTheArchiveGoesOneDayFurtherBack)
{
    CreateGlobals();
    g_Settings->DownloadFromWeb = true;
    g_Settings->Order = EOrderChoice::Continue;
    g_Settings->LastSystem = ArchiveFileName(5);
    SystemIndex = 1;
    StartPlayOrder();
    EXPECT_EQ(SystemIndex, 6);
    g_Settings->LastSystem = "01-01-1990.zlm";  // no day of the archive: from the start
    SystemIndex = 1;
    StartPlayOrder();
    EXPECT_EQ(SystemIndex, 1);
    ReleaseGlobals();
}

TEST_F(PlayOrder, InTurnAndShuffledLeaveTheLastSystemAlone)
{
    Run(2);
    StoreOrder("shuffle");
    Run(2);
    std::string last = "(missing)";
    ReadSetting("LastSystem", last);
    EXPECT_EQ(last, "(missing)");
}

}  // namespace
