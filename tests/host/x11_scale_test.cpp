// The X11 host draws at the desktop's scale: Xft.dpi in the root window's
// RESOURCE_MANAGER (as xrdb sets it), followed when it changes, overridden by
// ZELMORA_SCALE; and full-screen motion counts logical pixels.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/x11/desktop_scale_x11.h"
#include "tests/host/x11_support.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// A sun in the middle, no stars or axes: the status lines are the only
// white at the bottom-left.
const char* const QuietSystem =
    "Environment Settings\r\nStarsDisplay\t0\r\nAxesDisplay\t0\r\nAxesLabelsDisplay\t0\r\n"
    "\r\nSolar Plane\r\nDisplay\t0\r\n"
    "\r\nPlanet\r\nName\t\"Sun\"\r\nRadius\t1\r\nMass\t10\r\nLocked\t1\r\n";

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// What xrdb does: the root window's RESOURCE_MANAGER holds the resources.
void SetResources(Display* display, const std::string& resources)
{
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()),
                    static_cast<int>(resources.size()));
    XSync(display, False);
}

// The rows from the top to the bottom of the white (grey) pixels in the
// rectangle of the window: the status text's height; 0 when there are none.
int TextHeight(Display* display, Window window, int x, int y, int width, int height)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return 0;
    int top = height, bottom = -1;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(image, column, row);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > 128 && std::abs(r - g) < 8 && std::abs(g - b) < 8) {
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    XDestroyImage(image);
    return bottom >= top ? bottom - top + 1 : 0;
}

// Polls until the text's height in the window's bottom-left 200 x 100 is
// within [low, high]; returns the last height seen.
int WaitForTextHeight(Display* display, Window window, int windowHeight, int low, int high, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    int h = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        h = TextHeight(display, window, 0, windowHeight - 100, 200, 100);
        if (h >= low && h <= high) return h;
        Pause(0.05);
    }
    return h;
}

TEST(XftDpi, ResourceTextGivesTheScale)
{
    const struct {
        const char* Resources;
        double Scale;  // NaN: not a number
    } cases[] = {
        {nullptr, 1.0},
        {"", 1.0},
        {"Xcursor.size:\t24\n", 1.0},
        {"Xft.dpi:\t192\n", 2.0},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
        {"Xft.dpi: 120", 1.25},
        {"*dpi:\t192\n", 2.0},  // a wildcard reaches Xft.dpi too
        {"Xft.dpi:\tlarge\n", -1.0},
        {"Xft.dpi:\t\n", -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Resources ? c.Resources : "(none)");
        const double scale = XftDpiScale(c.Resources);
        if (c.Scale < 0)
            EXPECT_TRUE(scale != scale) << scale;
        else
            EXPECT_DOUBLE_EQ(scale, c.Scale);
    }
}

// A window of the saver's that went away under a request of ours is a
// failed check, not the end of the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class X11Scale : public testing::Test {
protected:
    X11Scale()
    {
        m_folder.WriteFile("quiet.zlm", QuietSystem);
        XSetErrorHandler(IgnoreXError);
    }
    ~X11Scale() override { XSetErrorHandler(nullptr); }

    std::map<std::string, std::string> Environment(const std::string& scale = "") const
    {
        std::map<std::string, std::string> e{{"DISPLAY", m_x.Name()},
                                             {"WAYLAND_DISPLAY", ""},
                                             {"ZELMORA_HOST", ""},
                                             {"ZELMORA_SETTINGS_FILE", m_folder / "settings"},
                                             {"XDG_DATA_HOME", m_folder / "data"},
                                             {"XSCREENSAVER_WINDOW", ""}};
        if (!scale.empty()) e["ZELMORA_SCALE"] = scale;
        return e;
    }
    std::vector<std::string> Saver(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), ZelmoraPath());
        arguments.insert(arguments.end(), {"--folder", m_folder.Path()});
        return arguments;
    }
    Display* X() const { return m_x.Connection(); }

    // The status text's height in a window handed to the saver.
    int HeightInAWindow(const std::string& scale, int low, int high)
    {
        const Window w = CreateTestWindow(X(), 400, 300);
        CProcess saver(Saver({"-window-id", std::to_string(w)}), Environment(scale));
        const int h = WaitForTextHeight(X(), w, 300, low, high, 20);
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
        XDestroyWindow(X(), w);
        return h;
    }

    CTempFolder m_folder;
    CXvfb m_x{640, 480};
};

// Two status lines 20 logical pixels apart: about 30 pixels from the top of
// the upper to the bottom of the lower at 96 DPI.
constexpr int LowAt96 = 22, HighAt96 = 40;

TEST_F(X11Scale, XftDpiOf192DrawsTheTextTwiceAsTall)
{
    const int at96 = HeightInAWindow("", LowAt96, HighAt96);
    ASSERT_GE(at96, LowAt96);
    ASSERT_LE(at96, HighAt96);
    SetResources(X(), "Xft.antialias:\t1\nXft.dpi:\t192\n");
    const int at192 = HeightInAWindow("", 2 * at96 - 6, 2 * at96 + 6);
    EXPECT_NEAR(at192, 2 * at96, 6) << at96;
    // ZELMORA_SCALE wins over the desktop.
    const int overridden = HeightInAWindow("1", at96 - 2, at96 + 2);
    EXPECT_NEAR(overridden, at96, 2);
}

TEST_F(X11Scale, ANewXftDpiIsFollowedAndNonsenseIsIgnored)
{
    const Window w = CreateTestWindow(X(), 400, 300);
    CProcess saver(Saver({"-window-id", std::to_string(w)}), Environment());
    const int at96 = WaitForTextHeight(X(), w, 300, LowAt96, HighAt96, 20);
    ASSERT_GE(at96, LowAt96) << saver.ErrorOutput();
    SetResources(X(), "Xft.dpi:\t192\n");
    EXPECT_NEAR(WaitForTextHeight(X(), w, 300, 2 * at96 - 6, 2 * at96 + 6, 20), 2 * at96, 6);
    // A setting no desktop means: drawn at 1, said once.
    SetResources(X(), "Xft.dpi:\t1\n");
    EXPECT_NEAR(WaitForTextHeight(X(), w, 300, at96 - 2, at96 + 2, 20), at96, 2);
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0);
    const std::string said = saver.ErrorOutput();
    EXPECT_NE(said.find("reports a scale of 0.0104167"), std::string::npos) << said;
}

TEST_F(X11Scale, ABadOverrideIsIgnoredWithOneLine)
{
    SetResources(X(), "Xft.dpi:\t192\n");
    const Window w = CreateTestWindow(X(), 400, 300);
    CProcess saver(Saver({"-window-id", std::to_string(w)}), Environment("twice"));
    EXPECT_GE(WaitForTextHeight(X(), w, 300, 2 * LowAt96, 2 * HighAt96, 20), 2 * LowAt96);
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0);
    const std::string said = saver.ErrorOutput();
    EXPECT_NE(said.find("ZELMORA_SCALE=twice is not a scale from 0.5 to 8; it is ignored\n"), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// At Xft.dpi 192 the 4 logical pixels of motion that a touch of the desk
// may cause are 8 of the screen's.
TEST_F(X11Scale, FullScreenMotionCountsLogicalPixels)
{
    SetResources(X(), "Xft.dpi:\t192\n");
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess saver(Saver({"/s"}), Environment());
    Window w = 0;
    for (int i = 0; i < 400 && !w && saver.IsRunning(); ++i) {
        Pause(0.05);
        w = FindWindowNamed(X(), "Screen Saver");
    }
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    ASSERT_GE(WaitForTextHeight(X(), w, 480, 2 * LowAt96, 2 * HighAt96, 20), 2 * LowAt96);
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "106", "100"}));
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "104", "96"}));
    // Still drawing after the moves: it has seen them.
    XClearArea(X(), w, 0, 0, 0, 0, False);
    XSync(X(), False);
    EXPECT_TRUE(WaitForPixels(X(), w, 0, 0, 640, 480, 50, 10));
    EXPECT_TRUE(saver.IsRunning());
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "109", "100"}));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

}  // namespace
