// Nobody watching, nothing drawn, on X11: a covered full-screen saver draws
// nothing and costs next to nothing; DPMS's monitors-off does the same.
#include <gtest/gtest.h>

// Our headers come before Xlib's, whose macros would rewrite them.
#include "platform/x11/view_watch_x11.h"
#include "saver/frame_driver.h"
#include "saver/saver_state.h"
#include "saver/services/clock.h"
#include "saver/system_source.h"
#include "tests/host/x11_fixture.h"
#include "tests/saver/support/archive_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// The processor time a process has used so far, in clock ticks.
long ProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long user = 0, system = 0;
    // After the name: state (3) ... utime (14), stime (15).
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    fields >> user >> system;
    return user + system;
}

// The lines -fps has written: one a second while frames are drawn.
int RateLines(CProcess& saver)
{
    const std::string said = saver.ErrorOutput();
    int lines = 0;
    for (std::size_t at = said.find("frames per second"); at != std::string::npos;
         at = said.find("frames per second", at + 1))
        ++lines;
    return lines;
}

bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pause(0.05);
    }
    return true;
}

// A window over the whole screen, above the saver's, outside any window
// manager's care, as a lock screen's.
Window MapCover(Display* display, int width, int height)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window cover = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    return cover;
}

TEST_F(FullScreen, ACoveringWindowStopsTheFramesAndUncoveringBringsThemBack)
{
    CProcess saver(Saver({"/s", "-fps"}), Environment());
    const Window w = Start(saver);
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    ASSERT_TRUE(WaitFor([&] { return RateLines(saver) >= 2; }, 30)) << saver.ErrorOutput();

    const Window cover = MapCover(X(), 320, 240);
    // Drawing at the tick costs a good part of a processor; covered, the
    // saver's processor time stops growing (looked at over half seconds).
    bool still = false;
    for (int i = 0; i < 60 && !still; ++i) {
        const long before = ProcessorTicks(saver.Pid());
        Pause(0.5);
        still = ProcessorTicks(saver.Pid()) - before <= 1;
    }
    ASSERT_TRUE(still) << "the covered saver goes on using the processor";
    const int lines = RateLines(saver);
    const long ticks = ProcessorTicks(saver.Pid());
    Pause(2);
    EXPECT_EQ(RateLines(saver), lines) << "frames were drawn while covered";
    EXPECT_LE(ProcessorTicks(saver.Pid()) - ticks, 2) << "more than 20 ms of processor time in 2 s while covered";
    EXPECT_TRUE(saver.IsRunning());

    XUnmapWindow(X(), cover);
    XSync(X(), False);
    EXPECT_TRUE(WaitFor([&] { return RateLines(saver) >= lines + 2; }, 30)) << saver.ErrorOutput();
    EXPECT_TRUE(DrawsAgain(X(), w, 320, 240));
    XDestroyWindow(X(), cover);
    XSync(X(), False);

    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

// The archive server holds the saver's request for good: the picture goes on
// at the tick, a key still ends the saver, and nothing is cached.
TEST_F(FullScreen, AStalledDownloadKeepsTheFramesComingAndAKeyStillEndsIt)
{
    CTempFolder served;
    CArchiveServer server(served.Path());
    const std::string name = ArchiveFileName(1);  // the saver asks for the same day
    server.SetMode(name, "hang");
    CProcess saver({ZelmoraPath(), "/s", "-fps", "--archive", server.Address()}, Environment());
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount(name) >= 1; }, 30)) << saver.ErrorOutput();
    const int lines = RateLines(saver);
    // A download that held the drawing would show nothing for its 15 s.
    EXPECT_TRUE(WaitFor([&] { return RateLines(saver) >= lines + 3; }, 10)) << saver.ErrorOutput();

    ASSERT_NE(FindWindowNamed(X(), "Screen Saver"), 0u);
    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    EXPECT_EQ(saver.Wait(5), 0) << saver.ErrorOutput();
    EXPECT_EQ(m_folder.ListFolder("data/Zelmora"), "");
    EXPECT_EQ(server.RequestCount(name), 1);
}

struct SDpmsCase {
    SDpmsReading Reading;
    bool On;
};

TEST(Dpms, TheMonitorsAreOffOnlyWhenDpmsSaysSo)
{
    const SDpmsCase cases[] = {
        {{false, false, false, DPMSModeOff}, true},  // no extension (Xvfb, XWayland)
        {{true, false, true, DPMSModeOff}, true},    // monitors that cannot be powered down
        {{true, true, false, DPMSModeOff}, true},    // DPMS disabled
        {{true, true, true, DPMSModeOn}, true},
        {{true, true, true, DPMSModeStandby}, false},
        {{true, true, true, DPMSModeSuspend}, false},
        {{true, true, true, DPMSModeOff}, false},
    };
    for (const SDpmsCase& c : cases) {
        SCOPED_TRACE(c.Reading.PowerLevel);
        EXPECT_EQ(MonitorsOnFromDpms(c.Reading), c.On);
    }
}

// A saver window that only records what the frame driver does with its timer.
class CTimerWindow : public CSaverWindow {
public:
    bool TimerOn = false;
    SViewportRect GetClientRect() override { return {0, 0, 64, 48}; }
    void CreateRenderingContext() override {}
    void DeleteRenderingContext() override {}
    void SetTimer(int) override { TimerOn = true; }
    void KillTimer() override { TimerOn = false; }
    void SwapBuffers() override {}
};

// What DPMS says reaches the frame driver: off stops the timer, on starts it.
TEST(Dpms, MonitorsOffStopTheTimerAndOnStartIt)
{
    CXvfb x;
    const Window target = CreateTestWindow(x.Connection(), 64, 48);
    CreateGlobals();
    CTimerWindow window;
    ScreenSaverProc(window, ESaverMessage::Create);
    ASSERT_TRUE(window.TimerOn);
    CX11ViewWatch watch;
    watch.Start(x.Connection(), target, window);
    EXPECT_TRUE(window.TimerOn);  // Xvfb has no DPMS: on
    watch.FollowDpms({true, true, true, DPMSModeStandby});
    EXPECT_FALSE(window.TimerOn);
    EXPECT_FALSE(FramePacing.CanBeSeen());
    watch.FollowDpms({true, true, true, DPMSModeOff});
    EXPECT_FALSE(window.TimerOn);
    watch.FollowDpms({true, true, true, DPMSModeOn});
    EXPECT_TRUE(window.TimerOn);
    watch.FollowDpms({true, true, false, DPMSModeOff});  // disabled: on
    EXPECT_TRUE(window.TimerOn);
    ScreenSaverProc(window, ESaverMessage::Destroy);
    ReleaseGlobals();
}

}  // namespace
