// The daily archive against servers that misbehave beyond a plain failure:
// a body dripping one byte at a time, headers that never end, a redirect
// loop, a body shorter than its Content-Length on a connection left open, a
// server on [::1], and a cache that cannot be written. The tick that takes
// the system up stays within the download's bounds, the running system is
// kept, and nothing is cached but a whole, readable system.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>

#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"
#include "tests/faults/child_process.h"
#include "tests/saver/support/archive_server.h"
#include "tests/saver/support/temp_folder.h"

namespace {

constexpr long TotalTimeoutMilliseconds = 3000;
constexpr long StallTimeoutSeconds = 2;
// What a tick may take beyond the total timeout: libcurl notices timeouts
// within about a second, and the machine may be busy.
constexpr double SlackSeconds = 3.0;

std::string SystemWithG(int g)
{
    return "Simulation Settings\r\nG\t" + std::to_string(g) + "\r\n\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\n";
}

class ArchiveFaults : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_served = new CTempFolder;
        s_server = new CArchiveServer(s_served->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_served;
    }

    ArchiveFaults()
        : m_store("ZELMORA_SETTINGS_FILE", m_folder / "settings"), m_data("XDG_DATA_HOME", m_folder / "data")
    {
        CreateGlobals();
        SystemIndex = 1;
        g_Settings->DownloadFromWeb = true;
        g_Settings->ArchiveServer = s_server->Address();
        m_savedOptions = g_ArchiveHttpOptions;
        g_ArchiveHttpOptions.ConnectTimeoutMilliseconds = 2000;
        g_ArchiveHttpOptions.TotalTimeoutMilliseconds = TotalTimeoutMilliseconds;
        g_ArchiveHttpOptions.StallTimeoutSeconds = StallTimeoutSeconds;
        m_name = ArchiveFileName(1);
        s_served->WriteFile(m_name, SystemWithG(4));
    }
    ~ArchiveFaults() override
    {
        g_ArchiveHttpOptions = m_savedOptions;
        ReleaseGlobals();
    }

    // LoadNextSystem, timed in seconds.
    static double TimedLoad()
    {
        const auto start = std::chrono::steady_clock::now();
        LoadNextSystem();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double LoadedG() const { return g_Document->SimulationSettings.G; }
    std::string CacheListing() const { return m_folder.ListFolder("data/Zelmora"); }

    static CTempFolder* s_served;
    static CArchiveServer* s_server;
    CTempFolder m_folder;
    CScopedEnvironment m_store;
    CScopedEnvironment m_data;
    SHttpOptions m_savedOptions;
    std::string m_name;
};
CTempFolder* ArchiveFaults::s_served = nullptr;
CArchiveServer* ArchiveFaults::s_server = nullptr;

struct SMisbehaviour {
    const char* Name;
    const char* Mode;
};
void PrintTo(const SMisbehaviour& m, std::ostream* out) { *out << m.Mode; }

class Misbehaving : public ArchiveFaults, public testing::WithParamInterface<SMisbehaviour> {};

TEST_P(Misbehaving, TickStaysWithinItsBoundAndCachesNothing)
{
    s_server->SetMode(m_name, GetParam().Mode);
    g_Document->SimulationSettings.G = 42;  // the running system
    const double seconds = TimedLoad();
    EXPECT_LT(seconds, TotalTimeoutMilliseconds / 1000.0 + SlackSeconds);
    EXPECT_EQ(StatusText, NoConnectionStatus);
    EXPECT_DOUBLE_EQ(LoadedG(), 42);
    EXPECT_EQ(CacheListing(), "");

    // The same date comes down whole once the server behaves.
    s_server->SetMode(m_name, "ok");
    LoadNextSystem();
    EXPECT_EQ(StatusText, ArchiveFileStatus + m_name);
    EXPECT_DOUBLE_EQ(LoadedG(), 4);
    EXPECT_EQ(CacheListing(), m_name);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Misbehaving,
    testing::Values(SMisbehaviour{"OneByteEveryTenSeconds", "drip:10"},
                    SMisbehaviour{"OneByteEveryHalfSecond", "drip:0.5"},
                    SMisbehaviour{"HeadersThatNeverEnd", "endless-headers:0.2"},
                    SMisbehaviour{"RedirectLoop", "redirect-loop"},
                    SMisbehaviour{"ShortBodyOnAnOpenConnection", "short-hold"},
                    SMisbehaviour{"ShortBodyThenClosed", "break"}),
    [](const testing::TestParamInfo<SMisbehaviour>& info) { return std::string(info.param.Name); });

TEST_F(ArchiveFaults, ServerOnIpv6LoopbackIsDownloadedAndCached)
{
    std::unique_ptr<CArchiveServer> server;
    {
        CScopedEnvironment bind("ARCHIVE_SERVER_BIND", "::1");
        try {
            server = std::make_unique<CArchiveServer>(s_served->Path());
        } catch (const std::exception&) {
            GTEST_SKIP() << "no IPv6 loopback here";
        }
    }
    g_Settings->ArchiveServer = "http://[::1]:" + std::to_string(server->Port());
    LoadNextSystem();
    EXPECT_EQ(StatusText, ArchiveFileStatus + m_name);
    EXPECT_DOUBLE_EQ(LoadedG(), 4);
    EXPECT_EQ(CacheListing(), m_name);
}

// The download succeeds but the cache file cannot be written whole (a file
// size limit cuts the write): the system runs, and no file is cached.
TEST_F(ArchiveFaults, CacheWriteCutShortRunsTheSystemAndCachesNothing)
{
    for (const rlim_t limit : {rlim_t{0}, rlim_t{20}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const int status = RunInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return ChildCannotInject;
            LoadNextSystem();
            if (LoadedG() != 4) return 3;  // the downloaded system runs
            if (StatusText != NoConnectionStatus) return 4;
            return ChildOk;
        });
        EXPECT_EQ(status, ChildOk);
        EXPECT_EQ(CacheListing(), "");
    }
}

}  // namespace
