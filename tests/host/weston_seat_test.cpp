// The native Wayland host with a real seat: Weston's X11 back end on Xvfb,
// driven by xdotool. Full screen ends on a key, a click, the wheel and a
// move of 5 pixels, not of 4; a window's frames stop while the output sleeps
// (Weston's idle time) and come back when input wakes it, and while it
// sleeps the saver costs next to no processor time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/host/wayland_support.h"
#include "tests/host/x11_support.h"
#include "tests/saver/support/temp_folder.h"

#include <unistd.h>

namespace {

// Processor time (user and system) the process has used, in seconds.
double ProcessorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int CountLines(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class WestonSeat : public testing::Test {
protected:
    WestonSeat() { m_folder.WriteFile("sun.zlm", SunSystem); }

    std::unique_ptr<CProcess> Saver(CWeston& weston, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), ZelmoraPath());
        arguments.push_back("--folder");
        arguments.push_back(m_folder.Path());
        return std::make_unique<CProcess>(arguments, weston.ClientEnvironment({{"ZELMORA_SETTINGS_FILE", m_folder / "settings"},
                                                                               {"XDG_DATA_HOME", m_folder / "data"},
                                                                               {"ZELMORA_HOST", ""}}));
    }
    static bool WaitForSaver(CWeston& weston, CProcess& saver)
    {
        const auto start = std::chrono::steady_clock::now();
        SPicture picture;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && saver.IsRunning()) {
            if (weston.Screenshot(picture) && ShowsSaver(picture, 0, 0, picture.Width, picture.Height)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    CTempFolder m_folder;
};

struct SEndingCase {
    const char* Name;
    std::vector<std::string> Action;  // xdotool's arguments, the pointer starting at (100, 100)
    bool Ends;
};

TEST_F(WestonSeat, FullScreenEndsOnPressesAndMovesBeyondFourPixels)
{
    const SEndingCase cases[] = {
        {"a move of 4 pixels", {"mousemove", "102", "98"}, false},
        {"a move of 5 pixels", {"mousemove", "103", "98"}, true},
        {"a move of 5 pixels on one axis", {"mousemove", "100", "105"}, true},
        {"a key", {"key", "a"}, true},
        {"a click", {"click", "1"}, true},
        {"the wheel", {"click", "4"}, true},
    };
    CXvfb xvfb(640, 480);
    CWeston weston(xvfb.Name(), 320, 240, 0);
    for (const SEndingCase& c : cases) {
        ASSERT_TRUE(XdoTool(xvfb.Name(), {"mousemove", "100", "100"})) << c.Name;
        auto saver = Saver(weston, {"/s"});
        ASSERT_TRUE(WaitForSaver(weston, *saver)) << c.Name << ": " << saver->ErrorOutput();
        ASSERT_TRUE(XdoTool(xvfb.Name(), c.Action)) << c.Name;
        if (c.Ends) {
            EXPECT_EQ(saver->Wait(10), 0) << c.Name << ": " << saver->ErrorOutput();
        } else {
            EXPECT_EQ(saver->Wait(2), -1) << c.Name << ": ended";
            saver->Signal(SIGTERM);
            EXPECT_EQ(saver->Wait(30), 0) << c.Name << ": " << saver->ErrorOutput();
        }
    }
}

TEST_F(WestonSeat, FramesStopWhileTheOutputSleepsAndComeBackOnInput)
{
    CXvfb xvfb(640, 480);
    CWeston weston(xvfb.Name(), 320, 240, 2);
    // A window, which input does not end, reporting its frames each second.
    auto saver = Saver(weston, {"-window", "-geometry", "200x150", "-fps"});
    const std::string line = "frames per second";
    auto reports = [&] { return CountLines(saver->ErrorOutput(), line); };
    // Drawn first; then asleep: a report comes only in a second with frames.
    const auto start = std::chrono::steady_clock::now();
    int last = -1;
    auto quiet = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        const int now = reports();
        if (now != last) {
            last = now;
            quiet = std::chrono::steady_clock::now();
        } else if (now > 0 && std::chrono::steady_clock::now() - quiet > std::chrono::milliseconds(2500)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GT(last, 0) << "no frames at all: " << saver->ErrorOutput();
    ASSERT_EQ(reports(), last) << "the frames never stopped: " << weston.Log().substr(0, 2000);
    // Asleep, the saver waits for the compositor and spends next to nothing.
    const double before = ProcessorSeconds(saver->Pid());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double asleep = ProcessorSeconds(saver->Pid()) - before;
    EXPECT_EQ(reports(), last) << "frames while the output sleeps";
    EXPECT_LT(asleep, 0.15) << "processor seconds in 3 s of sleep";
    // Input wakes the output, and the frames come back.
    ASSERT_TRUE(XdoTool(xvfb.Name(), {"mousemove", "10", "10", "mousemove", "60", "60"}));
    const auto woken = std::chrono::steady_clock::now();
    while (reports() <= last + 1 && std::chrono::steady_clock::now() - woken < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(reports(), last + 1) << "no frames after waking: " << saver->ErrorOutput();
    EXPECT_TRUE(saver->IsRunning());
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(30), 0) << saver->ErrorOutput();
}

}  // namespace
