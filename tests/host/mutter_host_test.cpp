// The saver where there is no layer shell, in a private headless mutter
// (GNOME's compositor) with two virtual monitors: the xdg-shell full-screen
// path asks for full screen only once the compositor has configured each
// surface, hands over the starter's activation token, and each surface
// enters an output of its own. What the compositor said is read from the
// saver's own protocol log (WAYLAND_DEBUG).
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "tests/host/sway_support.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// Runs the saver as a client of a private mutter and checks the Wayland messages it exchanged.
// CMutter starts a session bus, then mutter on it, waiting for each one's socket before going on,
// and its ClientEnvironment points the saver at that compositor. The test polls the saver's error
// output through ReadLog, which rebuilds an SLog from the whole text each time, until two surfaces
// have entered outputs. Then it checks the counts and stops the saver with SIGTERM.
class CMutter {
public:
    // Why mutter cannot run here, or empty.
    static std::string WhyNot()
    {
        // command -v is built into the shell, hence the sh; a result other than 0 is taken as a
        // missing program.
        for (const char* program : {"mutter", "dbus-daemon"})
            if (RunCommand({"sh", "-c", std::string("command -v ") + program}, {}, 10) != 0)
                return std::string(program) + " is not installed (scripts/install-deps)";
        return "";
    }

    CMutter(int width, int height, int monitors)
    {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal. The folder it makes is open to its owner alone, as a runtime
        // folder should be.
        char folder[] = "/tmp/zelmora-mutter-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("cannot make a runtime folder");
        m_runtimeDir = folder;
        // A session bus of its own, which mutter needs.
        const std::string bus = "unix:path=" + m_runtimeDir + "/bus";
        m_bus = std::make_unique<CProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus},
            std::map<std::string, std::string>{});
        // Mutter connects to the bus as it starts, so the socket must exist before mutter is
        // launched.
        WaitFor(m_runtimeDir + "/bus", *m_bus);
        std::vector<std::string> arguments = {"mutter", "--headless", "--wayland", "--no-x11",
                                              "--wayland-display=" + m_socket};
        // Each monitor takes an option and a value: two of 320 by 240 give "--virtual-monitor
        // 320x240" twice.
        for (int i = 0; i < monitors; ++i) {
            arguments.push_back("--virtual-monitor");
            arguments.push_back(std::to_string(width) + "x" + std::to_string(height));
        }
        m_process = std::make_unique<CProcess>(
            arguments, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", m_runtimeDir},
                                                          {"HOME", m_runtimeDir},
                                                          {"DBUS_SESSION_BUS_ADDRESS", bus},
                                                          {"WAYLAND_DISPLAY", ""},
                                                          {"DISPLAY", ""}});
        WaitFor(m_runtimeDir + "/" + m_socket, *m_process);
    }
    ~CMutter()
    {
        // Mutter goes first, while the bus it uses is still there.
        for (CProcess* process : {m_process.get(), m_bus.get()}) {
            if (!process || !process->IsRunning()) continue;
            process->Signal(SIGTERM);
            // A result of -1 is taken as still running after the wait; only then is the process
            // killed, and the second wait lets it go before its folder is removed.
            if (process->Wait(20) == -1) process->Signal(SIGKILL);
            process->Wait(20);
        }
        std::error_code error;
        // The overload with an error code reports a failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(m_runtimeDir, error);
    }
    // The map is taken by value and these three entries are written last, so they win over
    // whatever the caller put under the same names.
    std::map<std::string, std::string> ClientEnvironment(std::map<std::string, std::string> more) const
    {
        more["XDG_RUNTIME_DIR"] = m_runtimeDir;
        more["WAYLAND_DISPLAY"] = m_socket;
        more["DISPLAY"] = "";
        return more;
    }

private:
    static void WaitFor(const std::string& socket, CProcess& process)
    {
        const auto start = std::chrono::steady_clock::now();
        // A process that has exited will never make its socket, so that ends the wait at once
        // instead of after 60 seconds; the exception carries its error output to the skip message.
        while (!std::filesystem::exists(socket)) {
            if (!process.IsRunning() || std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                throw std::runtime_error("no " + socket + ":\n" + process.ErrorOutput());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::string m_runtimeDir;
    std::unique_ptr<CProcess> m_bus;
    // A bare name, which Wayland looks up inside XDG_RUNTIME_DIR; that is why the constructor
    // waits for it under the runtime folder.
    std::string m_socket = "wayland-zelmora-test";
    std::unique_ptr<CProcess> m_process;
};

// What the saver's protocol log says.
struct SLog {
    // Just the number is kept: wl_surface@13 is stored as "13", and the same form is the key in
    // Entered.
    std::set<std::string> Surfaces;                       // wl_surface@N made
    std::map<std::string, std::set<std::string>> Entered;  // surface -> outputs it entered
    std::set<std::string> Activated;                      // surfaces activated with the token
    // Toplevels asked for full screen before their xdg_surface's first configure.
    int EarlyFullScreen = 0, FullScreen = 0;
};

// The token goes into a regular expression as it is, so it must hold no characters special to one;
// letters and hyphens are fine.
SLog ReadLog(const std::string& log, const std::string& token)
{
    SLog read;
    const std::regex made(R"(-> wl_compositor@\d+\.create_surface\(new id wl_surface@(\d+)\))");
    // Requests the saver sends carry an arrow in the log and events it receives do not, so the
    // patterns for events begin with a space instead.
    const std::regex enter(R"( wl_surface@(\d+)\.enter\(wl_output@(\d+)\))");
    const std::regex activate("-> xdg_activation_v1@\\d+\\.activate\\(\"" + token + "\", wl_surface@(\\d+)\\)");
    // The dot right before configure keeps the saver's ack_configure requests from matching, and
    // the interface name keeps out those of xdg_toplevel.
    const std::regex configure(R"( xdg_surface@\d+\.configure\()");
    const std::regex fullScreen(R"(-> xdg_toplevel@\d+\.set_fullscreen\()");
    std::smatch m;
    bool configured = false;
    std::size_t begin = 0;
    // Only lines closed by a newline are read. The saver may be in the middle of writing the last
    // one, which is then picked up whole on a later poll.
    for (std::size_t end; (end = log.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = log.substr(begin, end - begin);
        // The match points into line, which lasts for one pass, so the sets take copies of the
        // text.
        if (std::regex_search(line, m, made)) read.Surfaces.insert(m[1]);
        if (std::regex_search(line, m, enter)) read.Entered[m[1]].insert(m[2]);
        if (std::regex_search(line, m, activate)) read.Activated.insert(m[1]);
        if (std::regex_search(line, configure)) configured = true;
        if (std::regex_search(line, fullScreen)) {
            ++read.FullScreen;
            if (!configured) ++read.EarlyFullScreen;
        }
    }
    return read;
}

TEST(MutterHost, FullScreenAsksOnceConfiguredAndEachSurfaceEntersAnOutputOfItsOwn)
{
    const std::string why = CMutter::WhyNot();
    if (!why.empty()) GTEST_SKIP() << why;
    CTempFolder folder;
    folder.WriteFile("sun.zlm", "Planet\r\nName\t\"Sun\"\r\nRadius\t3\r\nMass\t10\r\nLightSource\t1\r\n");
    // A pointer, so that mutter can be started inside the try block and still live to the end of
    // the test. It is declared before the saver and therefore outlives it.
    std::unique_ptr<CMutter> running;
    try {
        running = std::make_unique<CMutter>(320, 240, 2);
    } catch (const std::runtime_error& error) {
        // A mutter that is installed may still fail to start on a given machine; that says nothing
        // about the saver, so the test is skipped, not failed.
        GTEST_SKIP() << "mutter cannot run here: " << error.what();
    }
    CMutter& mutter = *running;
    // Settings and data go to the temporary folder, so the run does not depend on what the user
    // has stored. WAYLAND_DEBUG makes libwayland write the protocol log to the error output, where
    // ReadLog finds it.
    CProcess saver({ZelmoraPath(), "/s", "--folder", folder.Path()},
                   mutter.ClientEnvironment({{"WAYLAND_DEBUG", "1"},
                                             {"XDG_ACTIVATION_TOKEN", "zelmora-test-token"},
                                             {"ZELMORA_SETTINGS_FILE", folder / "settings"},
                                             {"XDG_DATA_HOME", folder / "data"},
                                             {"ZELMORA_HOST", ""}}));
    // Until both surfaces have entered an output (or the time is up).
    SLog log;
    const auto start = std::chrono::steady_clock::now();
    // The loop also stops when the saver exits early; the assertions below then fail with its
    // output.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && saver.IsRunning()) {
        log = ReadLog(saver.ErrorOutput(), "zelmora-test-token");
        if (log.Surfaces.size() == 2 && log.Entered.size() == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const std::string tail = saver.ErrorOutput().substr(0, 4000);
    ASSERT_EQ(log.Surfaces.size(), 2u) << tail;
    ASSERT_EQ(log.Entered.size(), 2u) << tail;
    std::set<std::string> outputs;
    // One output per surface and two in the union together prove that the outputs differ: surfaces
    // on outputs {5} and {5} would pass the first check but leave a union of 1.
    for (const auto& [surface, entered] : log.Entered) {
        EXPECT_EQ(entered.size(), 1u) << "wl_surface@" << surface << " is on several outputs";
        outputs.insert(entered.begin(), entered.end());
    }
    EXPECT_EQ(outputs.size(), 2u) << "both surfaces on one output";
    EXPECT_EQ(log.FullScreen, 2) << tail;
    EXPECT_EQ(log.EarlyFullScreen, 0) << "full screen asked for before the compositor configured the surface";
    EXPECT_EQ(log.Activated.size(), 1u) << "the starter's activation token is handed over once";
    EXPECT_TRUE(saver.IsRunning()) << tail;
    saver.Signal(SIGTERM);
    // An exit status of 0 shows that the saver handled SIGTERM and ended by itself.
    EXPECT_EQ(saver.Wait(30), 0);
}

}  // namespace
