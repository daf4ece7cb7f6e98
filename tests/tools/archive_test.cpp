// zlm archive, as a program: the names the saver asks for, the systems in
// turn, and the round trip through a plain static web server into the
// saver's LoadNextSystem and frame driver.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <thread>
#include <stdexcept>
#include <string>

#include "files/line_source.h"
#include "platform/gl/egl_context.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/clock.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"
#include "tests/saver/support/local_zone.h"
#include "tests/saver/support/temp_folder.h"

namespace {

const std::string Zlm = std::string(ZELMORA_BINARY_DIR) + "/tools/zlm/zlm";

struct SRun {
    int Status;
    std::string Out, Err;
};

SRun RunZlm(const CTempFolder& folder, const std::string& args)
{
    const std::string out = folder / "zlm.out", err = folder / "zlm.err";
    const int raw = std::system((Zlm + " " + args + " >" + out + " 2>" + err).c_str());
    SRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
    ReadWholeFile(out, run.Out, 1 << 20);
    ReadWholeFile(err, run.Err, 1 << 20);
    return run;
}

std::string SystemWithG(int g)
{
    return "Simulation Settings\r\n\tG\t" + std::to_string(g) +
           "\r\n\r\nPlanet\r\n\tName\t\"Sun\"\r\n\tMass\t10\r\n\tRadius\t1\r\n"
           "\r\nPlanet\r\n\tName\t\"Moon\"\r\n\tMass\t1\r\n\tRadius\t0.5\r\n\tPosition\t5,0,0\r\n\tVelocity\t0,1,0\r\n";
}

// What the writer makes of a system text.
std::string Normalised(const std::string& text)
{
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CStringLineSource source(text);
    serializer.ReadSystem(source);
    std::ostringstream out;
    serializer.WriteSystem(out);
    return out.str();
}

std::int64_t LocalNoon(int year, int month, int day)
{
    std::int64_t t = 0;
    EXPECT_TRUE(LocalTimeToSeconds({year, month, day, 12, 0, 0}, t));
    return t;
}

// Python's own static file server on 127.0.0.1, serving a folder as it is.
class CStaticWebServer {
public:
    explicit CStaticWebServer(const std::string& folder)
    {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork failed");
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            // Its log of requests goes to standard error.
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr); !quiet) _exit(126);
            execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        // The pipe stays open while the server runs: it writes on after the port.
        m_output = fdopen(out[0], "r");
        if (!m_output || std::fscanf(m_output, "Serving HTTP on %*s port %d", &m_port) != 1) {
            Stop();
            throw std::runtime_error("the web server did not start");
        }
    }
    ~CStaticWebServer() { Stop(); }
    CStaticWebServer(const CStaticWebServer&) = delete;
    CStaticWebServer& operator=(const CStaticWebServer&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    void Stop()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        if (m_output) std::fclose(m_output);
        m_output = nullptr;
    }

    pid_t m_pid = -1;
    int m_port = 0;
    FILE* m_output = nullptr;
};

// A headless surface for the frame driver.
class CHeadlessWindow : public CSaverWindow {
public:
    std::unique_ptr<CEglContext> Context;
    int Swaps = 0;
    SViewportRect GetClientRect() override { return {0, 0, 64, 48}; }
    void CreateRenderingContext() override
    {
        std::string error;
        Context = CEglContext::CreateHeadless(64, 48, error);
        ASSERT_TRUE(Context) << error;
        ASSERT_TRUE(Context->MakeCurrent());
    }
    void DeleteRenderingContext() override { Context.reset(); }
    void SetTimer(int) override {}
    void KillTimer() override {}
    void SwapBuffers() override { ++Swaps; }
};

class ZlmArchive : public testing::Test {
protected:
    ZlmArchive()
        : m_store("ZELMORA_SETTINGS_FILE", m_folder / "settings"), m_data("XDG_DATA_HOME", m_folder / "data"),
          // No web player: the archive alone, whether or not this tree has
          // a web build (its index.html is tests/web/page-under-chromium's).
          m_player("ZELMORA_WEB_PLAYER", m_folder / "no-player.html")
    {
        EXPECT_TRUE(CreateFolder(m_folder / "systems"));
        // Listed out of order: the playlist's order is by name.
        m_folder.WriteFile("systems/c.zlm", SystemWithG(3));
        m_folder.WriteFile("systems/a.zlm", SystemWithG(1));
        m_folder.WriteFile("systems/b.zlm", SystemWithG(2));
        m_folder.WriteFile("systems/notes.txt", "not a system");
    }
    ~ZlmArchive() override { ClearClockOverride(); }

    // The names the saver asks for from SystemIndex 1 on that day, up to the
    // one that sends it back to 1.
    static std::vector<std::string> SaverWalk(std::int64_t now, int most)
    {
        SetClockOverride(now);
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (int index = 1; index <= most; ++index) {
            const std::string name = ArchiveFileName(index);
            if (name == FirstArchiveFile) break;
            if (seen.insert(name).second) names.push_back(name);
        }
        ClearClockOverride();
        return names;
    }

    CTempFolder m_folder;
    CScopedEnvironment m_store, m_data, m_player;
};

TEST_F(ZlmArchive, GivesTheSystemsInTurnToTheDatesTheSaverAsksFor)
{
    const SRun run = RunZlm(m_folder, "archive " + m_folder / "systems" + " " + m_folder / "out" + " --from 2024-06-01 --days 5");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // On 1 June 2024 the saver asks for 5 June 2006 first, then walks back.
    const char* names[] = {"06-05-2006.zlm", "06-04-2006.zlm", "06-03-2006.zlm", "06-02-2006.zlm", "06-01-2006.zlm"};
    const int g[] = {1, 2, 3, 1, 2};
    EXPECT_EQ(m_folder.ListFolder("out"), "SOD_archive");
    EXPECT_EQ(m_folder.ListFolder("out/SOD_archive"),
              "06-01-2006.zlm 06-02-2006.zlm 06-03-2006.zlm 06-04-2006.zlm 06-05-2006.zlm");
    for (int i = 0; i < 5; ++i) {
        std::string text;
        ASSERT_TRUE(ReadWholeFile(m_folder / "out/SOD_archive/" + names[i], text, 1 << 20)) << names[i];
        EXPECT_EQ(text, Normalised(SystemWithG(g[i]))) << names[i];
    }
    EXPECT_NE(run.Out.find("wrote 5 files"), std::string::npos) << run.Out;
}

TEST_F(ZlmArchive, TheWholeWalkIsEveryNameTheSaverCanAskFor)
{
    // Near the window's start the walk is short and ends where the saver
    // goes back to SystemIndex 1; from 2026 it goes through the mapping's
    // jump from 2005 to 2007 and comes round to names it had already.
    for (const std::int64_t day : {LocalNoon(2007, 9, 20), LocalNoon(2026, 3, 8)}) {
        char date[16];
        const std::time_t t = static_cast<std::time_t>(day);
        std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&t));
        const std::string out = m_folder / ("walk-" + std::string(date));
        const SRun run = RunZlm(m_folder, "archive " + m_folder / "systems" + " " + out + " --from " + date);
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::set<std::string> listed;
        for (const std::string& path : FindFiles(out + "/SOD_archive/*"))
            listed.insert(path.substr(path.find_last_of('/') + 1));
        const std::vector<std::string> walk = SaverWalk(day, 40000);
        EXPECT_EQ(listed, std::set<std::string>(walk.begin(), walk.end())) << date;
        EXPECT_FALSE(listed.count(FirstArchiveFile));
        EXPECT_LE(listed.size(), 789u);
        if (std::string(date) == "2007-09-20") {
            EXPECT_EQ(listed.size(), 2u);
        } else {
            // A saver started on a later day finds its files there too.
            for (const int later : {1, 100, 400, 2000})
                for (const std::string& name : SaverWalk(day + later * 86400LL, 200))
                    EXPECT_TRUE(listed.count(name)) << date << " + " << later << " days: " << name;
        }
    }
}

TEST_F(ZlmArchive, RefusesWhatItCannotDo)
{
    const std::string systems = m_folder / "systems";
    const std::string out = m_folder / "out";
    struct SCase {
        std::string Args;
        int Status;
        const char* Message;
    } cases[] = {
        {systems + " " + out + " --days 0", 2, "--days needs a whole number from 1 to 36600"},
        {systems + " " + out + " --days 36601", 2, "--days needs a whole number from 1 to 36600"},
        {systems + " " + out + " --from 2024-02-30", 2, "--from needs a date YYYY-MM-DD"},
        {systems + " " + out + " --from 06-01-2024", 2, "--from needs a date YYYY-MM-DD"},
        {systems, 2, "needs SYSTEMS_DIR and OUT_DIR"},
        {m_folder / "nowhere" + " " + out, 1, "is not a folder"},
        {m_folder / "data" + " " + out, 1, "no *.zlm files in"},
    };
    ASSERT_TRUE(CreateFolder(m_folder / "data"));
    for (const SCase& c : cases) {
        const SRun run = RunZlm(m_folder, "archive " + c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << "\n" << run.Err;
    }
    EXPECT_FALSE(FolderExists(out));

    // A system the saver would refuse to download (over 16 MiB as the writer
    // writes it, from a small file of many default planets) stops it all.
    ASSERT_TRUE(CreateFolder(m_folder / "big"));
    std::string planets;
    for (int i = 0; i < 80000; ++i) planets += "Planet\n\n";
    m_folder.WriteFile("big/big.zlm", planets);
    m_folder.WriteFile("big/small.zlm", SystemWithG(1));
    const SRun big = RunZlm(m_folder, "archive " + m_folder / "big" + " " + out + " --days 2");
    EXPECT_EQ(big.Status, 1);
    EXPECT_NE(big.Err.find("big.zlm takes "), std::string::npos) << big.Err;
    EXPECT_NE(big.Err.find("bytes as the saver writes it; the saver downloads at most 16777216"), std::string::npos)
        << big.Err;
    EXPECT_FALSE(FolderExists(out));
}

TEST_F(ZlmArchive, TheSaverPlaysItFromAPlainWebServer)
{
    const std::string out = m_folder / "site";
    const SRun run = RunZlm(m_folder, "archive " + m_folder / "systems" + " " + out + " --from 2024-06-01 --days 4");
    ASSERT_EQ(run.Status, 0) << run.Err;
    CStaticWebServer server(out);

    CreateGlobals();
    g_Settings->DownloadFromWeb = true;
    g_Settings->ArchiveServer = server.Address();
    SetClockOverride(LocalNoon(2024, 6, 1));

    // LoadNextSystem fetches each day's file and reads the systems in turn.
    const char* names[] = {"06-05-2006.zlm", "06-04-2006.zlm", "06-03-2006.zlm", "06-02-2006.zlm"};
    const double g[] = {1, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        SystemIndex = i + 1;
        LoadNextSystem();
        EXPECT_EQ(StatusText, std::string(ArchiveFileStatus) + names[i]);
        EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, g[i]) << names[i];
        ASSERT_EQ(g_Document->Planets.GetSize(), 2u);
        EXPECT_EQ(g_Document->Planets[1].Name, "Moon");
        EXPECT_TRUE(FileExists(m_folder / "data/Zelmora/" + names[i])) << names[i];
    }

    // And the frame driver plays the first day's system from a fresh cache.
    ReleaseGlobals();
    ASSERT_TRUE(std::system(("rm -rf " + m_folder / "data/Zelmora").c_str()) == 0);
    CreateGlobals();
    SystemIndex = 1;
    FramesShown = 0;
    CHeadlessWindow window;
    ScreenSaverProc(window, ESaverMessage::Create);
    ASSERT_TRUE(window.Context);
    // Create loaded the (empty) settings store; the archive is the default source.
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    g_Settings->ArchiveServer = server.Address();
    // The ticks go on while the file comes; the one after it has come takes it up.
    int ticks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_Document->Planets.GetSize() == 0 && std::chrono::steady_clock::now() < deadline) {
        ScreenSaverProc(window, ESaverMessage::Timer);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int tick = 0; tick < 4; ++tick) ScreenSaverProc(window, ESaverMessage::Timer);
    EXPECT_EQ(StatusText, std::string(ArchiveFileStatus) + "06-05-2006.zlm");
    EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, 1);
    EXPECT_EQ(g_Document->Planets.GetSize(), 2u);
    EXPECT_EQ(g_Document->Engine.StepCount, 5);
    EXPECT_EQ(window.Swaps, ticks + 4);
    ScreenSaverProc(window, ESaverMessage::Destroy);
}

}  // namespace
