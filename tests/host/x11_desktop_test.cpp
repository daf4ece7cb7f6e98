// The X11 host on the desktop: the wallpaper on the root window, full screen
// beside a screen locker, the idle watcher.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

#include "tests/host/x11_fixture.h"
#include "tests/host/x11_support.h"

namespace {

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
