#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "files/line_source.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/clock.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"
#include "tests/saver/support/allocation_limit.h"
#include "tests/saver/support/archive_server.h"
#include "tests/saver/support/headless_surface.h"
#include "tests/saver/support/local_zone.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// A system file whose G tells which one was loaded.
std::string SystemWithG(double g)
{
    // std::to_string writes six decimals, so 4 gives "4.000000". The planet is needed for the
    // archive tests, where a page without one counts as a failed download.
    return "Simulation Settings\r\nG\t" + std::to_string(g) + "\r\n\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\n";
}

// Noon keeps the date right when whole days of 86400 seconds are added or taken away across a
// daylight saving change, which shifts the time by an hour only.
std::int64_t LocalNoon(int year, int month, int day)
{
    std::int64_t t = 0;
    EXPECT_TRUE(LocalTimeToSeconds({year, month, day, 12, 0, 0}, t));
    return t;
}

// An empty Name means that the date has no archive file.
struct SNameCase {
    int Year, Month, Day;
    std::int32_t DaysBack;
    const char* Name;
};

class ArchiveName : public testing::TestWithParam<SNameCase> {
protected:
    // The override is global, so it is cleared here even when the test body fails.
    ~ArchiveName() override { ClearClockOverride(); }
};

TEST_P(ArchiveName, WalksBackInsideTheWindow)
{
    const SNameCase& c = GetParam();
    SetClockOverride(LocalNoon(c.Year, c.Month, c.Day));
    EXPECT_EQ(ArchiveFileName(c.DaysBack), c.Name);
}

// The names agree with going back DaysBack days and then 730 days at a time. For 1 June 2024 and 1
// day back, 31 May 2024 less nine such steps is 5 June 2006; the leap days in between move the
// date on from 31 May.
INSTANTIATE_TEST_SUITE_P(Cases, ArchiveName, testing::Values(
    SNameCase{2008, 9, 20, 1, "09-20-2006.zlm"},
    SNameCase{2008, 9, 20, 2, "09-19-2006.zlm"},
    SNameCase{2010, 1, 10, 1, "01-10-2006.zlm"},
    SNameCase{2024, 6, 1, 1, "06-05-2006.zlm"},
    SNameCase{2007, 9, 18, 1, "09-17-2005.zlm"},
    // One subtraction is made even inside the window.
    SNameCase{2007, 11, 1, 1, "10-31-2005.zlm"},
    // Before the archive: 50 steps lead before 1970, which has no name.
    SNameCase{2000, 1, 1, 1, ""},
    SNameCase{2024, 6, 1, 2147483647, ""}));

// A plain TEST does not use the fixture above, so it clears the clock itself at the end.
TEST(ArchiveName, ConsecutiveDaysGoBackOneDayAtATime)
{
    SetClockOverride(LocalNoon(2024, 6, 1));
    std::string previous = ArchiveFileName(1);
    for (std::int32_t d = 2; d < 40; ++d) {
        const std::string name = ArchiveFileName(d);
        // Names start with the month, so the year is moved to the front to make text order date
        // order: "06-05-2006.zlm" compares as "200606-05".
        EXPECT_LT(name.substr(6, 4) + name.substr(0, 5), previous.substr(6, 4) + previous.substr(0, 5)) << d;
        previous = name;
    }
    ClearClockOverride();
}

TEST(ArchiveFileUrl, JoinsServerPathAndName)
{
    EXPECT_EQ(ArchiveFileUrl("http://127.0.0.1:8000", "a.zlm"), "http://127.0.0.1:8000/SOD_archive/a.zlm");
    EXPECT_EQ(ArchiveFileUrl("www.example.org/", "a.zlm"), "http://www.example.org/SOD_archive/a.zlm");
    EXPECT_EQ(ArchiveFileUrl("https://h", "a.zlm"), "https://h/SOD_archive/a.zlm");
}

// Fresh globals over a temporary settings store and data folder.
class SystemSource : public testing::Test {
protected:
    SystemSource()
        : m_store("ZELMORA_SETTINGS_FILE", m_folder / "settings"), m_data("XDG_DATA_HOME", m_folder / "data")
    {
        // Both variables are already set here, because members are built before the constructor's
        // body; the globals thus start from the temporary folder.
        CreateGlobals();
        SystemIndex = 1;
        FramesShown = 0;
    }
    ~SystemSource() override
    {
        // Runs before the members are destroyed, so the folder and both variables still exist
        // while the globals are released.
        ReleaseGlobals();
        ClearClockOverride();
    }

    // Reads the current document, so a G set by the test that is still there after a load shows
    // that the old system was kept.
    double LoadedG() const { return g_Document->SimulationSettings.G; }

    // Must stay the first member: the two variables below take their values from its path.
    CTempFolder m_folder;
    CScopedEnvironment m_store;
    CScopedEnvironment m_data;
};

TEST_F(SystemSource, FolderPlaysItsFilesInOrderAndWrapsAround)
{
    ASSERT_TRUE(CreateFolder(m_folder / "sys"));
    m_folder.WriteFile("sys/b.zlm", SystemWithG(2));
    m_folder.WriteFile("sys/a.zlm", SystemWithG(1));
    m_folder.WriteFile("sys/c.ZLM", SystemWithG(3));
    // Holds a valid system, so only its extension can keep it out of the playlist.
    m_folder.WriteFile("sys/notes.txt", SystemWithG(9));
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = m_folder / "sys/";

    const std::string dir = g_Settings->Directory;
    const std::vector<std::pair<double, std::string>> expected = {
        {1, dir + "a.zlm"}, {2, dir + "b.zlm"}, {3, dir + "c.ZLM"}, {1, dir + "a.zlm"}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        LoadNextSystem();
        EXPECT_DOUBLE_EQ(LoadedG(), expected[k].first) << k;
        EXPECT_EQ(StatusText, "Local File: " + expected[k].second);
        // LoadNextSystem loads the system at SystemIndex without moving on to the next, so the
        // test advances it.
        ++SystemIndex;
    }
    EXPECT_EQ(SystemIndex, 2);  // 4 was out of range and started again at 1

    // The playlist is kept: a file added now is never seen.
    m_folder.WriteFile("sys/0.zlm", SystemWithG(7));
    SystemIndex = 1;
    LoadNextSystem();
    EXPECT_DOUBLE_EQ(LoadedG(), 1);
    EXPECT_EQ(g_Settings->Files.GetSize(), 3u);
}

TEST_F(SystemSource, IndexOutOfRangeStartsAgain)
{
    m_folder.WriteFile("one.zlm", SystemWithG(5));
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = m_folder.Path() + "/";
    // With one file only index 1 is valid: the values lie just below and well below the range,
    // just above it, and at the largest 32-bit value.
    for (const std::int32_t index : {0, -3, 2, 2147483647}) {
        SystemIndex = index;
        LoadNextSystem();
        EXPECT_EQ(SystemIndex, 1) << index;
        EXPECT_DOUBLE_EQ(LoadedG(), 5);
    }
}

TEST_F(SystemSource, EmptyFolderKeepsTheDocumentAndSaysSo)
{
    ASSERT_TRUE(CreateFolder(m_folder / "empty"));
    g_Document->SimulationSettings.G = 42;
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = m_folder / "empty/";
    SystemIndex = 3;
    for (int attempt = 0; attempt < 2; ++attempt) {
        LoadNextSystem();
        // The / of CTempFolder binds tighter than +, so the path is joined before the text around
        // it is added.
        EXPECT_EQ(StatusText, "No files found in screen saver directory '" + m_folder / "empty/" + "'. Please check settings.");
        EXPECT_EQ(SystemIndex, 1);
        EXPECT_DOUBLE_EQ(LoadedG(), 42);
    }
    // Searched again while the playlist is empty.
    m_folder.WriteFile("empty/late.zlm", SystemWithG(6));
    LoadNextSystem();
    EXPECT_DOUBLE_EQ(LoadedG(), 6);
}

// The setting is put directly before what follows it, with no slash added. "Systems" therefore
// acts as the start of a file name: Systems2.zlm beside the folder is found, and inside.zlm within
// it is not.
TEST_F(SystemSource, FolderWithoutFinalSlashRunsIntoTheFileName)
{
    ASSERT_TRUE(CreateFolder(m_folder / "Systems"));
    m_folder.WriteFile("Systems/inside.zlm", SystemWithG(1));
    m_folder.WriteFile("Systems2.zlm", SystemWithG(2));
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = m_folder / "Systems";
    LoadNextSystem();
    EXPECT_EQ(StatusText, "Local File: " + m_folder / "Systems2.zlm");
    EXPECT_DOUBLE_EQ(LoadedG(), 2);
}

TEST_F(SystemSource, EmptyDirectorySearchesTheCurrentFolder)
{
    m_folder.WriteFile("here.zlm", SystemWithG(8));
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The current folder belongs to the whole process, so it is changed back before the results
    // are checked.
    ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = "";
    LoadNextSystem();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(StatusText, "Local File: here.zlm");
    EXPECT_DOUBLE_EQ(LoadedG(), 8);
}

TEST_F(SystemSource, UnreadablePlaylistFileKeepsTheDocument)
{
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = m_folder.Path() + "/";
    // One entry is enough to keep the folder from being searched, so the load goes straight to the
    // missing file.
    g_Settings->Files.Add(m_folder / "gone.zlm");  // listed, then removed
    g_Document->SimulationSettings.G = 42;
    LoadNextSystem();
    EXPECT_EQ(StatusText, "Local File: " + m_folder / "gone.zlm");
    EXPECT_DOUBLE_EQ(LoadedG(), 42);
}

TEST_F(SystemSource, CacheFolderIsMadeUnderTheDataFolder)
{
    EXPECT_EQ(GetCacheFolder(), m_folder / "data/Zelmora/");
    EXPECT_TRUE(FolderExists(m_folder / "data/Zelmora"));
    EXPECT_EQ(CacheFolderPath, m_folder / "data/Zelmora/");
    ReleaseGlobals();
    EXPECT_EQ(CacheFolderPath, "");
    // The fixture's destructor releases the globals again, so they are made anew for it.
    CreateGlobals();
}

// The archive against a real server on 127.0.0.1.
class Archive : public SystemSource {
protected:
    // One server runs for the whole suite and remembers counts and modes by file name. Tests
    // therefore use different dates, or one would see the requests of another.
    static void SetUpTestSuite()
    {
        s_served = new CTempFolder;
        s_server = new CArchiveServer(s_served->Path());
    }
    static void TearDownTestSuite()
    {
        // The server goes first, while the folder it serves still exists.
        delete s_server;
        delete s_served;
    }

    Archive()
    {
        g_Settings->DownloadFromWeb = true;
        g_Settings->ArchiveServer = s_server->Address();
        m_savedOptions = g_ArchiveHttpOptions;
        // Short limits let a server that hangs fail after about 2.5 seconds, well inside the 10
        // seconds that the failure test allows.
        g_ArchiveHttpOptions.ConnectTimeoutMilliseconds = 2000;
        g_ArchiveHttpOptions.TotalTimeoutMilliseconds = 2500;
        g_ArchiveHttpOptions.StallTimeoutSeconds = 2;
    }
    ~Archive() override { g_ArchiveHttpOptions = m_savedOptions; }

    // Sets the clock so that SystemIndex 1 names the given archive file.
    std::string Serve(int year, int month, int day, const std::string& contents)
    {
        SetClockOverride(LocalNoon(year + 2, month, day) + 86400);
        // The name is computed, not put together from the arguments, so the file written is the
        // one that will be asked for; 730 days are not exactly two years across a leap day.
        const std::string name = ArchiveFileName(1);
        s_served->WriteFile(name, contents);
        return name;
    }
    // Throws when the cache folder does not exist, so it is called after a load has made it.
    std::string CacheListing() { return m_folder.ListFolder("data/Zelmora"); }

    static CTempFolder* s_served;
    static CArchiveServer* s_server;
    SHttpOptions m_savedOptions;
};
CTempFolder* Archive::s_served = nullptr;
CArchiveServer* Archive::s_server = nullptr;

TEST_F(Archive, DownloadsOnceThenReadsTheCache)
{
    const std::string name = Serve(2006, 3, 14, SystemWithG(4));
    LoadNextSystem();
    EXPECT_EQ(StatusText, "ZLM System of the Day Archive File: " + name);
    EXPECT_DOUBLE_EQ(LoadedG(), 4);
    EXPECT_EQ(s_server->RequestCount(name), 1);
    EXPECT_EQ(CacheListing(), name);

    // The cached copy is the writer's rendering of what was read, not the
    // bytes received, and is read without the network.
    std::string cached;
    ASSERT_TRUE(ReadWholeFile(m_folder / "data/Zelmora/" + name, cached, 1 << 20));
    // Reading and writing the same text through a fresh document gives the bytes that the cache
    // should hold.
    CSaverDocument reference;
    CStringLineSource received(SystemWithG(4));
    reference.Serializer.ReadSystem(received);
    std::ostringstream written;
    reference.Serializer.WriteSystem(written);
    EXPECT_EQ(cached, written.str());
    EXPECT_NE(cached, SystemWithG(4));
    // Overwritten so that the 4 checked below can come only from the second load.
    g_Document->SimulationSettings.G = 0;
    g_Settings->ArchiveServer = "http://127.0.0.1:1";  // nothing there
    LoadNextSystem();
    EXPECT_EQ(StatusText, "ZLM System of the Day Archive File: " + name);
    EXPECT_DOUBLE_EQ(LoadedG(), 4);
    EXPECT_EQ(s_server->RequestCount(name), 1);
}

struct SFailure {
    const char* Mode;
    int Day;  // a date of its own for each case
};
// Archive is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ArchiveFailure : public Archive, public testing::WithParamInterface<SFailure> {};

TEST_P(ArchiveFailure, SaysNoConnectionKeepsTheSystemAndCachesNothing)
{
    const std::string name = Serve(2006, 5, GetParam().Day, SystemWithG(4));
    s_server->SetMode(name, GetParam().Mode);
    g_Document->SimulationSettings.G = 42;
    const auto start = std::chrono::steady_clock::now();
    LoadNextSystem();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    EXPECT_EQ(StatusText, "No Internet Connection");
    EXPECT_DOUBLE_EQ(LoadedG(), 42);
    EXPECT_EQ(CacheListing(), "");
    // Not cached, so asked for again next time.
    s_server->SetMode(name, "ok");
    LoadNextSystem();
    EXPECT_DOUBLE_EQ(LoadedG(), 4);
    // One request failed and one succeeded: a failed load does not try again by itself.
    EXPECT_EQ(s_server->RequestCount(name), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, ArchiveFailure,
                         testing::Values(SFailure{"404", 1}, SFailure{"500", 2}, SFailure{"hang", 3},
                                         SFailure{"break", 4}, SFailure{"big", 5},
                                         // What a network's sign-in page answers, with status 200: a
                                         // page declared as HTML, one with no planet in it, and even a
                                         // system file the server calls HTML.
                                         SFailure{"signin", 6}, SFailure{"signin-plain", 7},
                                         SFailure{"html-system", 8}),
                         [](const testing::TestParamInfo<SFailure>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "signin-plain" becomes "Modesignin_plain".
                             std::string name = std::string("Mode") + info.param.Mode;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST_F(Archive, NoServerSaysNoConnection)
{
    Serve(2006, 7, 1, SystemWithG(4));
    g_Settings->ArchiveServer = "http://127.0.0.1:1";
    LoadNextSystem();
    EXPECT_EQ(StatusText, "No Internet Connection");
}

TEST_F(Archive, FailedCacheWriteLeavesNoFileButRunsTheSystem)
{
    const std::string name = Serve(2006, 8, 1, SystemWithG(4));
    // A folder in the way of the cache file: the rename fails.
    ASSERT_TRUE(CreateFolder(m_folder / "data/Zelmora/" + name + "/x"));
    LoadNextSystem();
    // A failed cache write gives the same status as a failed download; G tells that the new system
    // runs all the same.
    EXPECT_EQ(StatusText, "No Internet Connection");
    EXPECT_DOUBLE_EQ(LoadedG(), 4);
    EXPECT_EQ(CacheListing(), name);  // only the folder, no temporary file
}

TEST_F(Archive, MemoryRunningOutWhileTakingUpADownloadSaysNoConnection)
{
    // Many small planets: a body under a megabyte, whose reading and writing
    // need blocks of several megabytes.
    std::string body;
    // Each planet takes 18 bytes, 720,000 in all, so the body itself stays far below the limit of
    // 4 MiB set below.
    for (int i = 0; i < 40000; ++i) body += "Planet\r\nMass\t1\r\n\r\n";
    const std::string name = Serve(2006, 9, 1, body);
    // The tally runs on for the whole program, so only its growth counts.
    const std::size_t refusedBefore = CAllocationLimit::Refused();
    {
        // The inner block ends the limit before the checks, which need memory themselves.
        const CAllocationLimit limit(std::size_t{4} << 20);
        EXPECT_NO_THROW(LoadNextSystem());
    }
    EXPECT_GT(CAllocationLimit::Refused(), refusedBefore);
    // The single request got through, so the refusal came after the download had been asked for.
    EXPECT_EQ(s_server->RequestCount(name), 1);
    EXPECT_EQ(StatusText, "No Internet Connection");
    EXPECT_EQ(CacheListing(), "");
    // With memory to spare the same date is fetched again and cached.
    LoadNextSystem();
    EXPECT_EQ(StatusText, "ZLM System of the Day Archive File: " + name);
    EXPECT_EQ(g_Document->Planets.GetSize(), 40000u);
    EXPECT_EQ(CacheListing(), name);
}

TEST_F(Archive, FirstArchiveFileStartsTheWalkAgain)
{
    SetClockOverride(LocalNoon(2007, 9, 18));
    s_served->WriteFile("09-17-2005.zlm", SystemWithG(9));
    SystemIndex = 1;
    LoadNextSystem();
    EXPECT_EQ(SystemIndex, 1);
    EXPECT_EQ(StatusText, "ZLM System of the Day Archive File: 09-17-2005.zlm");
    EXPECT_DOUBLE_EQ(LoadedG(), 9);

    // Further back the walk lands on the first file again and starts over.
    s_served->WriteFile("09-19-2005.zlm", SystemWithG(10));
    SetClockOverride(LocalNoon(2007, 9, 20));
    // Three days back from 20 September 2007 is the 17th, which gives 09-17-2005, the first file.
    // The index returns to 1, and one day back gives 09-19-2005.
    SystemIndex = 3;
    LoadNextSystem();
    EXPECT_EQ(SystemIndex, 1);
    EXPECT_EQ(StatusText, "ZLM System of the Day Archive File: 09-19-2005.zlm");
}

TEST_F(Archive, ClockBeforeTheArchiveAsksForNothing)
{
    SetClockOverride(LocalNoon(2000, 1, 1));
    g_Document->SimulationSettings.G = 42;
    // Without a name there is no file to count requests for, so the total over all paths is
    // compared.
    const int requests = s_server->RequestCount();
    LoadNextSystem();
    EXPECT_EQ(StatusText, "No Internet Connection");
    EXPECT_DOUBLE_EQ(LoadedG(), 42);
    EXPECT_EQ(s_server->RequestCount(), requests);
}

}  // namespace

namespace {

// Ticks (a few milliseconds apart) until the condition holds, for at most 30 s.
bool TickUntil(CHeadlessSurface& surface, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ScreenSaverProc(surface, ESaverMessage::Timer);
        usleep(5000);
    }
    return true;
}

// The frame driver over the archive: the next system's download runs while
// the running one goes on moving and drawing, uncounted.
TEST_F(Archive, TheRunningSystemGoesOnWhileTheNextComes)
{
    const std::string first = Serve(2006, 3, 14, SystemWithG(1));
    const std::string second = ArchiveFileName(2);
    s_served->WriteFile(second, SystemWithG(2));
    s_server->SetMode(second, "hold");
    g_SettingsOverrides = {};
    g_SettingsOverrides.ArchiveServer = s_server->Address();
    g_SettingsOverrides.FramesPerSystem = 3;
    CHeadlessSurface surface;
    ScreenSaverProc(surface, ESaverMessage::Create);
    ASSERT_TRUE(TickUntil(surface, [&] { return LoadedG() == 1; })) << StatusText;
    ASSERT_TRUE(TickUntil(surface, [&] { return s_server->RequestCount(second) == 1; }));

    // The server holds the request: twenty ticks step and draw the first
    // system, and none counts toward the second's frames.
    const int swaps = surface.Swaps;
    const int steps = g_Document->Engine.StepCount;
    for (int tick = 0; tick < 20; ++tick) ScreenSaverProc(surface, ESaverMessage::Timer);
    EXPECT_EQ(surface.Swaps, swaps + 20);
    EXPECT_EQ(g_Document->Engine.StepCount, steps + 20);
    EXPECT_DOUBLE_EQ(LoadedG(), 1);
    EXPECT_EQ(FramesShown, 0);
    EXPECT_EQ(SystemIndex, 2);
    EXPECT_EQ(StatusText, ArchiveFileStatus + second);
    EXPECT_EQ(CacheListing(), first);

    // Answered, it is taken up on the next tick after it came, and cached.
    s_server->SetMode(second, "ok");
    ASSERT_TRUE(TickUntil(surface, [&] { return LoadedG() == 2; }));
    EXPECT_EQ(g_Document->Engine.StepCount, 1);
    EXPECT_EQ(StatusText, ArchiveFileStatus + second);
    EXPECT_EQ(CacheListing(), second + " " + first);  // sorted: the second is a day earlier
    EXPECT_EQ(s_server->RequestCount(second), 1);
    ScreenSaverProc(surface, ESaverMessage::Destroy);
    g_SettingsOverrides = {};
    CreateGlobals();
}

// A server that never answers: every tick draws while the download waits,
// then the download fails with the status text and nothing is cached.
TEST_F(Archive, AStalledDownloadNeverStopsThePicture)
{
    const std::string name = Serve(2006, 3, 15, SystemWithG(3));
    s_server->SetMode(name, "hang");
    g_SettingsOverrides = {};
    g_SettingsOverrides.ArchiveServer = s_server->Address();
    CHeadlessSurface surface;
    ScreenSaverProc(surface, ESaverMessage::Create);
    int ticks = 0;
    ASSERT_TRUE(TickUntil(surface, [&] {
        ++ticks;
        return StatusText == NoConnectionStatus;
    }));
    EXPECT_GT(ticks, 100);  // the download took its 2 s; the ticks went on
    EXPECT_EQ(surface.Swaps, ticks - 1);
    EXPECT_EQ(CacheListing(), "");
    // The next system is due after its frames as usual, the day asked again.
    EXPECT_EQ(SystemIndex, 1);
    ScreenSaverProc(surface, ESaverMessage::Destroy);
    g_SettingsOverrides = {};
    CreateGlobals();
}

}  // namespace
