// The X11 host on the desktop: the wallpaper on the root window, full screen
// beside a screen locker, the idle watcher.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/x11/x11_raw_input.h"
#include "platform/x11/xwayland_check.h"
#include "tests/host/wayland_support.h"
#include "tests/host/x11_fixture.h"
#include "tests/host/x11_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Grabs the keyboard and the pointer for a window of the connection as a
// screen locker does, trying for up to `seconds`; the last grab status of
// each (GrabSuccess when both were had).
std::pair<int, int> GrabAsALocker(Display* display, Window window, double seconds)
{
    int keyboard = -1, pointer = -1;
    const auto start = Clock::now();
    do {
        if (keyboard != GrabSuccess)
            keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (pointer != GrabSuccess)
            pointer = XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                   CurrentTime);
        if (keyboard == GrabSuccess && pointer == GrabSuccess) break;
        Pause(0.05);
    } while (Clock::now() - start < std::chrono::duration<double>(seconds));
    XSync(display, False);
    return {keyboard, pointer};
}

// A locker that comes while the saver runs can grab; the saver then ends on
// the typing (which goes to the locker) and the locker keeps its grabs.
TEST_F(FullScreen, ALockerStartedWhileItRunsCanGrabAndTheTypingEndsIt)
{
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess saver(Saver({"/s"}), Environment());
    const Window w = Start(saver);
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    // (A small window, so that the saver can be seen drawing on.)
    const Window locker = CreateTestWindow(X(), 20, 20);
    const auto [keyboard, pointer] = GrabAsALocker(X(), locker, 3);
    EXPECT_EQ(keyboard, GrabSuccess);
    EXPECT_EQ(pointer, GrabSuccess);
    // Taking the grabs ends nothing.
    EXPECT_TRUE(DrawsAgain(X(), w, 320, 240));
    EXPECT_TRUE(saver.IsRunning()) << saver.ErrorOutput();
    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
    // The locker's grabs hold: another client cannot take the keyboard.
    Display* other = XOpenDisplay(m_x.Name().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    XCloseDisplay(other);
}

// Under a locker's pointer grab the saver still counts the pointer's moves:
// four pixels keep it, five end it. (Moves by XTest's relative motion, as a
// mouse makes them: a warp of the pointer makes no raw event.)
TEST_F(FullScreen, MotionUnderAnotherClientsGrabStillEndsIt)
{
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess saver(Saver({"/s"}), Environment());
    const Window w = Start(saver);
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    const Window locker = CreateTestWindow(X(), 20, 20);
    ASSERT_EQ(GrabAsALocker(X(), locker, 3).second, GrabSuccess);
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove_relative", "--", "2", "-2"}));
    EXPECT_TRUE(DrawsAgain(X(), w, 320, 240));
    EXPECT_TRUE(saver.IsRunning()) << saver.ErrorOutput();
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove_relative", "1", "0"}));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

// XScreenSaver's daemon, as a locker that comes while the saver runs (at
// suspend, from xss-lock...). The daemon refuses to run as root, so as root
// it runs as the user nobody, in the test's folder as its home.
TEST_F(FullScreen, XScreenSaverLocksWhileItRunsAndTheLockStays)
{
    if (access("/usr/bin/xscreensaver", X_OK) != 0) GTEST_SKIP() << "xscreensaver is not installed";
    std::vector<std::string> asUser;
    if (geteuid() == 0) {
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        chmod(m_folder.Path().c_str(), 0777);
    }
    m_folder.WriteFile(".xscreensaver", "mode: blank\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
                                        "timeout: 1:00:00\n");
    auto environment = Environment();
    environment["HOME"] = m_folder.Path();
    auto command = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), asUser.begin(), asUser.end());
        return CProcess(arguments, environment);
    };
    // What the daemon says of the screen ("... screen locked since ..."),
    // empty while it takes no commands.
    auto state = [&] {
        CProcess time = command({"sh", "-c", "xscreensaver-command -time 1>&2"});
        return time.Wait(10) == 0 ? time.ErrorOutput() : std::string();
    };
    CProcess daemon = command({"xscreensaver", "-no-splash"});
    const auto start = Clock::now();
    while (state().empty() && Clock::now() - start < std::chrono::seconds(20)) Pause(0.25);
    ASSERT_NE(state(), "") << daemon.ErrorOutput();

    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess saver(Saver({"/s"}), Environment());
    ASSERT_NE(Start(saver), 0u) << saver.ErrorOutput();
    CProcess lock = command({"xscreensaver-command", "-lock"});
    ASSERT_EQ(lock.Wait(10), 0) << lock.ErrorOutput();
    std::string said;
    const auto asked = Clock::now();
    while ((said = state()).find("locked") == std::string::npos && Clock::now() - asked < std::chrono::seconds(20))
        Pause(0.25);
    EXPECT_NE(said.find("screen locked"), std::string::npos) << said << daemon.ErrorOutput();
    // The saver ends on the typing (or on the focus the locker took), and
    // the screen stays locked.
    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
    EXPECT_NE(state().find("screen locked"), std::string::npos) << daemon.ErrorOutput();
    // The locker holds the keyboard, had it at once, and keeps it.
    Display* other = XOpenDisplay(m_x.Name().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    XCloseDisplay(other);
    EXPECT_EQ(daemon.ErrorOutput().find("couldn't grab"), std::string::npos) << daemon.ErrorOutput();
}

// The raw events as input, as a table of events made up with the server's
// own XInput opcode (an Xvfb has no touch screen to send them).
TEST(X11RawInput, KeysButtonsTouchesEndAndReleasesDoNot)
{
    CXvfb xvfb;
    CX11RawInput raw;
    ASSERT_TRUE(raw.Select(xvfb.Connection()));
    int opcode = 0, event = 0, error = 0;
    ASSERT_TRUE(XQueryExtension(xvfb.Connection(), "XInputExtension", &opcode, &event, &error));
    struct SCase {
        const char* Name;
        int Extension, EventType;
        std::optional<EInputEvent> Input;
    };
    const SCase cases[] = {
        {"a key", opcode, XI_RawKeyPress, EInputEvent::Key},
        {"a button", opcode, XI_RawButtonPress, EInputEvent::Button},
        {"a finger down", opcode, XI_RawTouchBegin, EInputEvent::Button},
        {"a key up", opcode, XI_RawKeyRelease, std::nullopt},
        {"a button up", opcode, XI_RawButtonRelease, std::nullopt},
        {"a finger up", opcode, XI_RawTouchEnd, std::nullopt},
        // Inside a predicate a move cannot ask where the pointer is.
        {"a move, in a predicate", opcode, XI_RawMotion, std::nullopt},
        {"another extension's event", opcode + 1, XI_RawKeyPress, std::nullopt},
    };
    for (const SCase& c : cases) {
        XEvent e{};
        e.xcookie.type = GenericEvent;
        e.xcookie.extension = c.Extension;
        e.xcookie.evtype = c.EventType;
        SInputEvent input{EInputEvent::CloseRequest, -1, -1};
        const bool classified = raw.Classify(xvfb.Connection(), e, false, input);
        EXPECT_EQ(classified, c.Input.has_value()) << c.Name;
        if (classified && c.Input) EXPECT_EQ(input.Kind, *c.Input) << c.Name;
    }
}

TEST(XWaylandCheck, KnownByItsMarksNotByNames)
{
    struct SCase {
        const char* Name;
        SXServerMarks Marks;
        bool XWayland;
    };
    const SCase cases[] = {
        {"Xorg, Xvfb", {false, {false, false}}, false},
        {"no RandR outputs", {false, {}}, false},
        {"the XWAYLAND extension", {true, {}}, true},
        {"an emulating output among others", {false, {false, true}}, true},
        {"extension and outputs", {true, {true}}, true},
    };
    for (const SCase& c : cases) EXPECT_EQ(IsXWaylandServer(c.Marks), c.XWayland) << c.Name;
}

TEST(XWaylandCheck, WestonsXWaylandIsKnownAndXvfbIsNot)
{
    CXvfb xvfb;
    EXPECT_FALSE(IsXWayland(xvfb.Connection()));
    CWeston weston(320, 240, true);
    Display* display = XOpenDisplay(weston.XDisplay().c_str());
    ASSERT_NE(display, nullptr) << weston.Log();
    EXPECT_TRUE(IsXWayland(display));
    XCloseDisplay(display);
}

TEST_F(X11Host, WallpaperDrawsOnTheRootWindowAndEndsOnlyOnATerminate)
{
    // Even when started from inside XScreenSaver's window, the wallpaper is
    // the desktop's.
    const Window w = CreateTestWindow(X(), 60, 40);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w));
    CProcess saver(Saver({"--wallpaper"}), Environment(id));
    ASSERT_TRUE(WaitForPixels(X(), DefaultRootWindow(X()), 100, 60, 220, 180, 100, 20)) << saver.ErrorOutput();
    EXPECT_EQ(CountLitPixels(X(), w, 0, 0, 60, 40), 0);
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "10", "10", "mousemove", "200", "200", "click", "1", "key", "a"}));
    EXPECT_TRUE(DrawsAgain(X(), DefaultRootWindow(X()), 320, 240));
    EXPECT_TRUE(saver.IsRunning()) << saver.ErrorOutput();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

}  // namespace
