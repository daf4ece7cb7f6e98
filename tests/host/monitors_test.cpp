// Full screen over several monitors on a real X server: Xorg with the dummy
// driver, whose outputs xrandr lays out. A single sun at the origin must sit
// in the middle of every monitor, whatever their sizes, and follow a change
// of the layout while the saver runs.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/host/x11_support.h"
#include "tests/saver/support/temp_folder.h"

namespace {

using SMonitor = CXorgDummy::SMonitor;

// A single sun at the origin; nothing else is drawn but the status line.
const char* const SunAtTheOrigin =
    "Environment Settings\r\nStarsDisplay\t0\r\nAxesDisplay\t0\r\nAxesLabelsDisplay\t0\r\n"
    "\r\nSolar Plane\r\nDisplay\t0\r\n"
    "\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t2\r\nLocked\t1\r\n";

// What the screen shows in a rectangle: the middle of the sun's green
// pixels, and how many pixels are lit at all.
struct SLook {
    bool SunFound = false;
    double X = 0, Y = 0;  // in the rectangle's own pixels
    int Lit = 0;
};

SLook LookAt(Display* display, int x, int y, int width, int height)
{
    SLook look;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return look;
    double sx = 0, sy = 0, n = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            const int r = static_cast<int>((p >> 16) & 0xff), g = static_cast<int>((p >> 8) & 0xff),
                      b = static_cast<int>(p & 0xff);
            look.Lit += (r | g | b) != 0;
            if (g > r + 10 && g > b + 10) sx += i, sy += j, n += 1;
        }
    XDestroyImage(image);
    if (n >= 20) {
        look.SunFound = true;
        look.X = sx / n;
        look.Y = sy / n;
    }
    return look;
}

// Whether the sun sits in the middle of the monitor (within 2 pixels).
bool SunInTheMiddle(Display* display, const SMonitor& m, std::string& seen)
{
    const SLook look = LookAt(display, m.X, m.Y, m.Width, m.Height);
    seen = look.SunFound ? "sun at " + std::to_string(look.X) + "," + std::to_string(look.Y) : "no sun";
    return look.SunFound && std::abs(look.X - (m.Width - 1) / 2.0) <= 2.0 &&
           std::abs(look.Y - (m.Height - 1) / 2.0) <= 2.0;
}

// Waits until every monitor shows the sun in its middle; false on timeout,
// with what each monitor showed last.
bool WaitForSunsInTheMiddle(Display* display, const std::vector<SMonitor>& monitors, std::string& seen,
                            double seconds = 60)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        bool all = true;
        seen.clear();
        for (const SMonitor& m : monitors) {
            std::string one;
            all = SunInTheMiddle(display, m, one) && all;
            seen += "[" + std::to_string(m.Width) + "x" + std::to_string(m.Height) + "+" + std::to_string(m.X) +
                    "+" + std::to_string(m.Y) + ": " + one + "] ";
        }
        if (all) return true;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Waits until the largest window shown on the screen (the saver's) is
// width x height; false on timeout, with the size seen last.
bool WaitForLargestWindow(Display* display, int width, int height, std::string& seen, double seconds = 60)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int w = 0, h = 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                    a.width * a.height > w * h)
                    w = a.width, h = a.height;
            }
            XFree(children);
        }
        seen = "largest window " + std::to_string(w) + "x" + std::to_string(h);
        if (w == width && h == height) return true;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

class Monitors : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!CXorgDummy::Available(why)) GTEST_SKIP() << why;
        m_server = std::make_unique<CXorgDummy>();
        m_folder.WriteFile("sun.zlm", SunAtTheOrigin);
    }

    std::unique_ptr<CProcess> StartSaver(const std::vector<std::string>& arguments,
                                         std::map<std::string, std::string> environment = {})
    {
        std::vector<std::string> command{ZelmoraPath()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.insert(command.end(), {"--folder", m_folder.Path(), "-fps"});
        environment["DISPLAY"] = m_server->Name();
        environment["ZELMORA_SETTINGS_FILE"] = m_folder / "settings";
        environment["XDG_DATA_HOME"] = m_folder / "data";
        return std::make_unique<CProcess>(command, environment);
    }

    CTempFolder m_folder;
    std::unique_ptr<CXorgDummy> m_server;
};

struct SLayoutCase {
    const char* Name;
    std::vector<SMonitor> Layout;
    const char* Mode;     // "/s" or "-root"
    const char* Source;   // ZELMORA_MONITORS: which answer of the server is used
};
class EveryMonitor : public Monitors, public testing::WithParamInterface<SLayoutCase> {};

TEST_P(EveryMonitor, ShowsTheSunInItsMiddle)
{
    const SLayoutCase& c = GetParam();
    ASSERT_TRUE(m_server->SetMonitors(c.Layout));
    std::unique_ptr<CProcess> saver = StartSaver({c.Mode}, {{"ZELMORA_MONITORS", c.Source}});
    std::string seen;
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), c.Layout, seen))
        << seen << "\n" << saver->ErrorOutput();
    EXPECT_TRUE(saver->IsRunning());
    // The status line at the bottom-left of every monitor.
    for (const SMonitor& m : c.Layout)
        EXPECT_GT(LookAt(m_server->Connection(), m.X, m.Y + m.Height - 14, 120, 14).Lit, 20) << m.X << "," << m.Y;
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(30), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryMonitor, testing::Values(
    SLayoutCase{"TwoEqual", {{1280, 720, 0, 0}, {1280, 720, 1280, 0}}, "/s", "randr"},
    SLayoutCase{"Unequal", {{1280, 720, 0, 0}, {1024, 768, 1280, 0}}, "/s", "randr"},
    SLayoutCase{"Stacked", {{1024, 768, 0, 0}, {1280, 720, 0, 768}}, "/s", "randr"},
    SLayoutCase{"XineramaTwoEqual", {{1280, 720, 0, 0}, {1280, 720, 1280, 0}}, "/s", "xinerama"},
    SLayoutCase{"RootWindowUnequal", {{1280, 720, 0, 0}, {1024, 768, 1280, 0}}, "-root", "randr"}),
    [](const testing::TestParamInfo<SLayoutCase>& info) { return std::string(info.param.Name); });

TEST_F(Monitors, TheGapsOfAnUnevenLayoutStayBlack)
{
    const std::vector<SMonitor> layout{{1280, 720, 0, 0}, {1024, 768, 1280, 0}};
    ASSERT_TRUE(m_server->SetMonitors(layout));
    std::unique_ptr<CProcess> saver = StartSaver({"/s"});
    std::string seen;
    ASSERT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), layout, seen)) << seen;
    EXPECT_EQ(LookAt(m_server->Connection(), 0, 720, 1280, 48).Lit, 0);
}

TEST_F(Monitors, ScreenFallbackIsOnePicture)
{
    // Asked to ignore RandR and Xinerama, the saver draws one picture over
    // the whole screen: the sun in the middle of the screen, on the seam.
    ASSERT_TRUE(m_server->SetMonitors({{1280, 720, 0, 0}, {1280, 720, 1280, 0}}));
    std::unique_ptr<CProcess> saver = StartSaver({"/s"}, {{"ZELMORA_MONITORS", "screen"}});
    std::string seen;
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), {{2560, 720, 0, 0}}, seen)) << seen;
}

TEST_F(Monitors, AChangeOfLayoutIsFollowed)
{
    ASSERT_TRUE(m_server->SetMonitors({{1280, 720, 0, 0}, {1280, 720, 1280, 0}}));
    // The pointer rests on the first monitor, where it stays through every change.
    Display* d = m_server->Connection();
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 8, 8);
    XSync(d, False);
    std::unique_ptr<CProcess> saver = StartSaver({"/s"});
    std::string seen;
    ASSERT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), {{1280, 720, 0, 0}, {1280, 720, 1280, 0}}, seen))
        << seen;

    // The second monitor takes another resolution: the screen grows.
    const std::vector<SMonitor> bigger{{1280, 720, 0, 0}, {1024, 768, 1280, 0}};
    ASSERT_TRUE(m_server->SetMonitors(bigger));
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), bigger, seen)) << seen << saver->ErrorOutput();

    // It is unplugged: one monitor, the screen shrinks to it, and so does
    // the saver's window (the first monitor shows the same picture whether
    // the change was followed or not).
    const std::vector<SMonitor> one{{1280, 720, 0, 0}};
    ASSERT_TRUE(m_server->SetMonitors(one));
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), one, seen)) << seen << saver->ErrorOutput();
    EXPECT_TRUE(WaitForLargestWindow(m_server->Connection(), 1280, 720, seen)) << seen << saver->ErrorOutput();

    // The same two monitors as before, side by side again.
    ASSERT_TRUE(m_server->SetMonitors({{1280, 720, 0, 0}, {1280, 720, 1280, 0}}));
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), {{1280, 720, 0, 0}, {1280, 720, 1280, 0}}, seen))
        << seen << saver->ErrorOutput();

    // The first monitor takes a smaller mode as the second goes off. On the
    // way the server moves the pointer itself (onto the second monitor while
    // the first is off), which is no one's input.
    const std::vector<SMonitor> smaller{{1024, 768, 0, 0}};
    ASSERT_TRUE(m_server->SetMonitors(smaller));
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), smaller, seen)) << seen << saver->ErrorOutput();
    EXPECT_TRUE(WaitForLargestWindow(m_server->Connection(), 1024, 768, seen)) << seen << saver->ErrorOutput();
    ASSERT_TRUE(saver->IsRunning()) << saver->ErrorOutput();
    // A move of the user's still ends it.
    ASSERT_TRUE(XdoTool(m_server->Name(), {"mousemove_relative", "--", "-5", "0"}));
    EXPECT_EQ(saver->Wait(30), 0) << saver->ErrorOutput();
}

// With ZELMORA_SHOT_DIR set, the screen as NAME.xwd there, to look at.
void KeepShot(const std::string& display, const std::string& name)
{
    const char* folder = std::getenv("ZELMORA_SHOT_DIR");
    if (!folder) return;
    const std::string command = "xwd -root -silent -display " + display + " -out " + folder + "/" + name + ".xwd";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The pixels of a rectangle of the screen, for comparing two of them.
std::vector<unsigned long> PixelsOf(Display* display, int x, int y, int width, int height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) pixels.push_back(XGetPixel(image, i, j) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

const std::vector<SMonitor> UnequalLayout{{1280, 720, 0, 0}, {1024, 768, 1280, 0}};

TEST_F(Monitors, SpanCentresOnePictureOnTheWholeScreen)
{
    ASSERT_TRUE(m_server->SetMonitors(UnequalLayout));
    std::unique_ptr<CProcess> saver = StartSaver({"/s", "--monitors", "span"});
    std::string seen;
    EXPECT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), {{2304, 768, 0, 0}}, seen))
        << seen << "\n" << saver->ErrorOutput();
    KeepShot(m_server->Name(), "span");
    // One status line, at the screen's bottom-left, none at the first monitor's.
    EXPECT_GT(LookAt(m_server->Connection(), 0, 768 - 14, 120, 14).Lit, 20);
    EXPECT_EQ(LookAt(m_server->Connection(), 0, 720 - 14, 120, 14).Lit, 0);
}

TEST_F(Monitors, MainLeavesTheSecondMonitorBlack)
{
    ASSERT_TRUE(m_server->SetMonitors(UnequalLayout));
    std::unique_ptr<CProcess> saver = StartSaver({"/s", "--monitors", "main"});
    std::string seen;
    ASSERT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), {UnequalLayout[0]}, seen))
        << seen << "\n" << saver->ErrorOutput();
    KeepShot(m_server->Name(), "main");
    EXPECT_EQ(LookAt(m_server->Connection(), 1280, 0, 1024, 768).Lit, 0);
}

TEST_F(Monitors, DifferentShowsTwoSystemsWithTheirOwnStatusLines)
{
    std::string bigger = SunAtTheOrigin;
    bigger.replace(bigger.find("Radius\t2"), 9, "Radius\t4");
    m_folder.WriteFile("two.zlm", bigger);
    ASSERT_TRUE(m_server->SetMonitors(UnequalLayout));
    std::unique_ptr<CProcess> saver = StartSaver({"/s", "--monitors", "different"});
    std::string seen;
    ASSERT_TRUE(WaitForSunsInTheMiddle(m_server->Connection(), UnequalLayout, seen))
        << seen << "\n" << saver->ErrorOutput();
    KeepShot(m_server->Name(), "different");
    // The two status lines ("Local File: .../sun.zlm" and ".../two.zlm")
    // differ, and so do the pictures: the second sun is the larger.
    Display* d = m_server->Connection();
    const std::vector<unsigned long> first = PixelsOf(d, 0, 720 - 14, 600, 14);
    const std::vector<unsigned long> second = PixelsOf(d, 1280, 768 - 14, 600, 14);
    EXPECT_GT(LookAt(d, 1280, 768 - 14, 600, 14).Lit, 20);
    EXPECT_NE(first, second);
    EXPECT_GT(LookAt(d, 1280, 0, 1024, 700).Lit, LookAt(d, 0, 0, 1280, 660).Lit);
}

}  // namespace
