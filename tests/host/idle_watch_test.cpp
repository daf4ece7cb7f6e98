// zelmora --idle-watch: the decision, and the watcher on Xvfb with a private
// session bus: the saver comes after the idle time, goes on a key, comes
// again; inhibitors keep it away; one watcher per session; GNOME's idle
// monitor (a stand-in on the bus) is asked where it is.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <string>

#include "platform/idle/idle_rule.h"
#include "platform/idle/screensaver_service.h"
#include "tests/host/idle_notify_standin.h"
#include "tests/host/session_bus.h"
#include "tests/host/x11_fixture.h"
#include "tests/host/x11_support.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(IdleRule, StartsOnlyWhenIdleSinceTheFloorAndNotInhibited)
{
    struct SCase {
        const char* Name;
        SIdleState State;
        bool Start;
        std::optional<long long> Again;
    };
    const long long t = 300000;  // five minutes
    const SCase cases[] = {
        {"just started, active user", {0, 10, false, false}, false, t},
        {"idle a minute", {60000, 600000, false, false}, false, t - 60000},
        {"idle the threshold", {t, 600000, false, false}, true, std::nullopt},
        {"idle long, watching long", {900000, 900000, false, false}, true, std::nullopt},
        // The saver ended without input two minutes ago: three more to go.
        {"idle, but the saver ended lately", {900000, 120000, false, false}, false, t - 120000},
        {"idle, but an inhibitor went lately", {900000, 1000, false, false}, false, t - 1000},
        {"inhibited", {900000, 900000, true, false}, false, t},
        {"the saver runs", {900000, 900000, false, true}, false, std::nullopt},
        // A source that tells only of crossings: wait for it.
        {"below the threshold, unknown", {std::nullopt, 900000, false, false}, false, std::nullopt},
        {"a clock that went back", {-5, -7, false, false}, false, t},
    };
    for (const SCase& c : cases) {
        const SIdleDecision d = DecideIdle(c.State, t);
        EXPECT_EQ(d.StartSaver, c.Start) << c.Name;
        EXPECT_EQ(d.CheckAgainInMs, c.Again) << c.Name;
    }
}

// An Xvfb, a session bus, and the watcher's environment.
class IdleWatch : public X11Host {
protected:
    std::map<std::string, std::string> WatchEnvironment() const
    {
        auto environment = Environment();
        environment["DBUS_SESSION_BUS_ADDRESS"] = m_bus.Address();
        return environment;
    }
    // Waits up to `seconds` for the saver's window to be there (or gone).
    bool WaitForSaver(bool there, double seconds)
    {
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
            if ((FindWindowNamed(X(), "Screen Saver") != 0) == there) return true;
            Pause(0.05);
        }
        return false;
    }
    static double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

    CSessionBus m_bus{m_folder.Path()};
};

// 0.05 minutes: three seconds of idle time.
constexpr const char* ShortIdle = "0.05";
constexpr double ShortIdleSeconds = 3.0;

TEST_F(IdleWatch, OnX11TheSaverComesAfterTheIdleTimeGoesOnAKeyAndComesAgain)
{
    // (The times are taken before the input, which is thus no later.)
    const auto lastInput = Clock::now();
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess watch(Saver({"--idle-watch", ShortIdle}), WatchEnvironment());
    ASSERT_TRUE(WaitForSaver(true, 30)) << watch.ErrorOutput();
    EXPECT_GE(SecondsSince(lastInput), ShortIdleSeconds - 0.1);
    ASSERT_TRUE(WaitForPixels(X(), FindWindowNamed(X(), "Screen Saver"), 0, 0, 320, 240, 200, 20));

    const auto key = Clock::now();
    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    ASSERT_TRUE(WaitForSaver(false, 10)) << watch.ErrorOutput();
    ASSERT_TRUE(WaitForSaver(true, 30)) << watch.ErrorOutput();
    EXPECT_GE(SecondsSince(key), ShortIdleSeconds - 0.1);
    EXPECT_TRUE(watch.IsRunning());

    // Ending the watcher ends the saver it runs.
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20), 0) << watch.ErrorOutput();
    EXPECT_TRUE(WaitForSaver(false, 10));
}

TEST_F(IdleWatch, AnInhibitorHeldOverTheBusKeepsTheSaverAway)
{
    CProcess watch(Saver({"--idle-watch", ShortIdle}), WatchEnvironment());
    auto holder = std::make_unique<CBusClient>(m_bus.Address());
    // The watcher serves the interface once it is up.
    unsigned cookie = 0;
    const auto start = Clock::now();
    while (!(cookie = holder->Inhibit("a film")) && SecondsSince(start) < 20) Pause(0.05);
    ASSERT_NE(cookie, 0u) << watch.ErrorOutput();
    // Three idle times, inhibited: no saver.
    EXPECT_FALSE(WaitForSaver(true, 3 * ShortIdleSeconds)) << watch.ErrorOutput();

    // The bound: as many inhibitors as allowed, then an error.
    std::vector<unsigned> more;
    std::string error;
    for (std::size_t i = 1; i < MaxInhibitors; ++i) more.push_back(holder->Inhibit("tab " + std::to_string(i)));
    EXPECT_EQ(std::count(more.begin(), more.end(), 0u), 0);
    EXPECT_EQ(holder->Inhibit("one too many", &error), 0u);
    EXPECT_NE(error.find("LimitsExceeded"), std::string::npos) << error;

    // Returning one of many keeps it away; a program that leaves the bus
    // loses all of its own, and the idle time counts from there.
    ASSERT_TRUE(holder->UnInhibit(cookie));
    EXPECT_FALSE(WaitForSaver(true, 1.5 * ShortIdleSeconds));
    const auto released = Clock::now();
    holder.reset();
    EXPECT_TRUE(WaitForSaver(true, 30)) << watch.ErrorOutput();
    EXPECT_GE(SecondsSince(released), ShortIdleSeconds - 0.1);
}

// In a session with a bus the watcher holds a bus name; without one, on X11,
// a selection of the display.
TEST_F(IdleWatch, ASecondWatcherSaysSoAndEnds)
{
    CBusClient client(m_bus.Address());
    char selection[64];
    std::snprintf(selection, sizeof selection, "_ZELMORA_IDLE_WATCH_S0_%u", static_cast<unsigned>(getuid()));
    const Atom mark = XInternAtom(X(), selection, False);
    for (const bool withBus : {true, false}) {
        auto environment = WatchEnvironment();
        if (!withBus) {
            environment["DBUS_SESSION_BUS_ADDRESS"] = "";
            // (GIO would find a bus as "bus" in the runtime folder.)
            const std::string runtime = m_folder / "no-bus";
            std::filesystem::create_directory(runtime);
            environment["XDG_RUNTIME_DIR"] = runtime;
        }
        auto held = [&] {
            return withBus ? client.HasOwner("com.quillfen.Zelmora.IdleWatch") : XGetSelectionOwner(X(), mark) != None;
        };
        CProcess first(Saver({"--idle-watch", "10"}), environment);
        const auto start = Clock::now();
        while (!held() && SecondsSince(start) < 20) Pause(0.05);
        ASSERT_TRUE(held()) << withBus << first.ErrorOutput();
        // Named apart from the saver, so that `pkill -x zelmora` spares it, and
        // a terminal closing (SIGHUP) does not end it.
        std::string comm;
        std::ifstream("/proc/" + std::to_string(first.Pid()) + "/comm") >> comm;
        EXPECT_EQ(comm, "zelmora-idle");
        first.Signal(SIGHUP);
        CProcess second(Saver({"--idle-watch", "5"}), environment);
        EXPECT_EQ(second.Wait(20), 0) << withBus;
        EXPECT_NE(second.ErrorOutput().find("an idle watch already runs in this session"), std::string::npos)
            << second.ErrorOutput();
        EXPECT_TRUE(first.IsRunning()) << first.ErrorOutput();
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(20), 0) << first.ErrorOutput();
        // Its mark goes with it.
        const auto end = Clock::now();
        while (held() && SecondsSince(end) < 10) Pause(0.05);
        EXPECT_FALSE(held()) << withBus;
    }
}

TEST_F(IdleWatch, AMissingOrBadIdleTimeIsAUsageError)
{
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--idle-watch"},
                                               std::vector<std::string>{"--idle-watch", "soon"},
                                               std::vector<std::string>{"--idle-watch", "0"}}) {
        arguments.insert(arguments.begin(), ZelmoraPath());
        CProcess watch(arguments, WatchEnvironment());
        EXPECT_EQ(watch.Wait(10), 2);
        EXPECT_NE(watch.ErrorOutput().find("--idle-watch needs MINUTES"), std::string::npos) << watch.ErrorOutput();
    }
}

TEST_F(IdleWatch, WithNoWayToLearnTheIdleTimeItSaysWhyAndEnds)
{
    auto environment = WatchEnvironment();
    environment["DISPLAY"] = "";
    CProcess watch(Saver({"--idle-watch", "5"}), environment);
    EXPECT_EQ(watch.Wait(20), 1);
    EXPECT_NE(watch.ErrorOutput().find("cannot learn when this session is idle: no GNOME idle monitor on the session "
                                       "bus; no Wayland display; no X display (DISPLAY is not set)"),
              std::string::npos)
        << watch.ErrorOutput();
}

// GNOME: mutter's idle monitor and the session manager's inhibitors, here a
// stand-in on the test's bus that answers what the test sets. (The saver
// itself still shows on the Xvfb.)
TEST_F(IdleWatch, OnGnomeTheIdleMonitorAndTheSessionsInhibitorsDecide)
{
    CBusClient gnome(m_bus.Address());
    ASSERT_TRUE(gnome.StandInForGnome());
    gnome.IdleMs = 0;
    CProcess watch(Saver({"--idle-watch", ShortIdle, "-fps"}), WatchEnvironment());
    const auto start = Clock::now();
    while (gnome.IdleQueries == 0 && SecondsSince(start) < 20) Pause(0.05);
    ASSERT_GT(gnome.IdleQueries, 0) << watch.ErrorOutput();
    // The X server's idle time grows, but the monitor's says the user is
    // there: no saver.
    EXPECT_FALSE(WaitForSaver(true, 2 * ShortIdleSeconds)) << watch.ErrorOutput();
    // Idle for ten minutes by the monitor, but the session is inhibited.
    gnome.Inhibited = true;
    gnome.IdleMs = 600000;
    EXPECT_FALSE(WaitForSaver(true, 2 * ShortIdleSeconds)) << watch.ErrorOutput();
    gnome.Inhibited = false;
    EXPECT_TRUE(WaitForSaver(true, 30)) << watch.ErrorOutput();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20), 0) << watch.ErrorOutput();
    EXPECT_NE(watch.ErrorOutput().find("through GNOME's idle monitor"), std::string::npos) << watch.ErrorOutput();
}

// A Wayland compositor with ext-idle-notify-v1 (a stand-in): the watcher
// asks for a notification of the idle time and runs the saver on "idled".
// (The saver itself shows on the Xvfb.)
TEST_F(IdleWatch, OnWaylandTheCompositorsIdleNotificationDecides)
{
    const std::string runtime = m_folder / "runtime";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    CIdleNotifyStandIn compositor(runtime);
    auto environment = WatchEnvironment();
    environment["XDG_RUNTIME_DIR"] = runtime;
    environment["WAYLAND_DISPLAY"] = compositor.Socket();
    environment["ZELMORA_HOST"] = "x11";
    CProcess watch(Saver({"--idle-watch", ShortIdle, "-fps"}), environment);
    const auto start = Clock::now();
    while (compositor.Timeouts().empty() && SecondsSince(start) < 20) Pause(0.05);
    ASSERT_EQ(compositor.Timeouts(), std::vector<unsigned>{3000}) << watch.ErrorOutput();
    // The X server's idle time grows, but only the compositor decides.
    EXPECT_FALSE(WaitForSaver(true, 2 * ShortIdleSeconds)) << watch.ErrorOutput();
    compositor.SendIdled();
    ASSERT_TRUE(WaitForSaver(true, 30)) << watch.ErrorOutput();
    // A key ends the saver; the compositor tells of the input, and of the
    // next idle time.
    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    ASSERT_TRUE(WaitForSaver(false, 10)) << watch.ErrorOutput();
    compositor.SendResumed();
    EXPECT_FALSE(WaitForSaver(true, 2 * ShortIdleSeconds)) << watch.ErrorOutput();
    compositor.SendIdled();
    EXPECT_TRUE(WaitForSaver(true, 30)) << watch.ErrorOutput();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20), 0) << watch.ErrorOutput();
    EXPECT_NE(watch.ErrorOutput().find("ext-idle-notify-v1"), std::string::npos) << watch.ErrorOutput();
}

}  // namespace
