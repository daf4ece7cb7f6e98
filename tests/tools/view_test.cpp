// zlm view in a private Xvfb: it restarts a system when its file is saved in
// place or by a rename, pauses, steps one tick, shows what check says about
// a file that does not read cleanly and waits for the next save, and quits
// on its keys. What the window shows is read back from the X server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "saver/services/file_system.h"
#include "tests/host/x11_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include "tests/saver/support/temp_folder.h"

namespace {

const std::string Zlm = std::string(ZELMORA_BINARY_DIR) + "/tools/zlm/zlm";
constexpr double Patience = 30.0;  // seconds; the machine may be loaded
// The view's window is 800x600; the screen holds it whole.
constexpr int Width = 800, Height = 600;

// No stars and no axes, so that only the bodies and the status text light
// pixels; one planet circles a locked sun, AnimationSpeed engine steps a tick.
std::string System(bool reverseBackground, int animationSpeed = 3)
{
    return "Simulation Settings\n\tTimestep\t0.01\n\tAnimationSpeed\t" + std::to_string(animationSpeed) +
           "\n\nEnvironment Settings\n\tStarsNumber\t0\n\tAxesDisplay\t0\n\tAxesLabelsDisplay\t0\n\tReverseBackground\t" +
           (reverseBackground ? "1" : "0") +
           "\n\nView Controls\n\tViewPosition\t0,-0.5,12\n"
           "\nSolar Plane\n\tDisplay\t0\n"
           "\nPlanet\n\tName\t\"Sun\"\n\tMass\t10\n\tRadius\t0.6\n\tLocked\t1\n\tLightSource\t1\n\tColor\t255,230,150\n"
           "\nPlanet\n\tName\t\"Earth\"\n\tMass\t0.01\n\tRadius\t0.3\n\tPosition\t3,0,0\n\tVelocity\t0,1.8257,0\n";
}

bool WaitFor(const std::function<bool()>& condition, double seconds = Patience)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return true;
}

// The window's pixels, row by row.
std::vector<unsigned long> Grab(Display* display, Window window, int x = 0, int y = 0, int w = Width, int h = Height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) pixels.push_back(XGetPixel(image, column, row) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

class ZlmView : public testing::Test {
protected:
    ZlmView() : m_xvfb(1024, 768) {}
    ~ZlmView() override
    {
        // Ends the view if a test stopped early; the process object kills it otherwise.
        if (m_view && m_view->IsRunning()) m_view->Signal(SIGTERM);
    }

    void Start(const std::string& name)
    {
        m_name = name;
        m_view = std::make_unique<CProcess>(
            std::vector<std::string>{Zlm, "view", m_folder / name},
            std::map<std::string, std::string>{{"DISPLAY", m_xvfb.Name()},
                                               {"ZELMORA_SETTINGS_FILE", m_folder / "settings"},
                                               {"XDG_DATA_HOME", m_folder / "data"}});
        ASSERT_TRUE(WaitFor([&] { return (m_window = FindWindowNamed(m_xvfb.Connection(), "zlm view: " + name)) != 0; }))
            << m_view->ErrorOutput();
    }

    // Waits until the view has told this many lines containing text.
    bool Told(const std::string& text, int times = 1, double seconds = Patience)
    {
        return WaitFor(
            [&] {
            const std::string told = m_view->ErrorOutput();
            int count = 0;
            for (std::size_t at = told.find(text); at != std::string::npos; at = told.find(text, at + 1)) ++count;
            return count >= times;
            },
            seconds);
    }

    // Presses and releases a key in the view's window. A key that ends the
    // view may take the window away before the release reaches it.
    void Key(const std::string& key, bool ends = false)
    {
        CProcess tool({"xdotool", "key", "--window", std::to_string(m_window), key}, {{"DISPLAY", m_xvfb.Name()}});
        const int status = tool.Wait(Patience);
        if (!ends) {
            ASSERT_EQ(status, 0) << tool.ErrorOutput() << m_view->ErrorOutput();
        }
    }

    int Lit() { return CountLitPixels(m_xvfb.Connection(), m_window, 0, 0, Width, Height); }

    // Saves the file as an editor does: in place, or to a temporary file
    // that is then renamed over it.
    void Save(const std::string& text, bool byRename)
    {
        if (byRename) {
            m_folder.WriteFile("." + m_name + ".swp", text);
            ASSERT_EQ(std::rename((m_folder / ("." + m_name + ".swp")).c_str(), (m_folder / m_name).c_str()), 0);
        } else {
            FILE* f = std::fopen((m_folder / m_name).c_str(), "w");  // truncates: the same file, rewritten
            ASSERT_NE(f, nullptr);
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }

    CTempFolder m_folder;
    CXvfb m_xvfb;
    std::unique_ptr<CProcess> m_view;
    Window m_window = 0;
    std::string m_name;
};

TEST_F(ZlmView, RestartsWhenTheFileIsSavedInPlaceOrByRename)
{
    m_folder.WriteFile("a.zlm", System(false));
    Start("a.zlm");
    ASSERT_TRUE(Told("zlm view: playing " + m_folder / "a.zlm")) << m_view->ErrorOutput();
    // A black sky with two bodies.
    ASSERT_TRUE(WaitFor([&] { return Lit() > 500; })) << Lit();
    EXPECT_LT(Lit(), Width * Height / 4);

    int saves = 0;
    for (const bool byRename : {false, true, true, false}) {
        const bool white = saves % 2 == 0;
        Save(System(white), byRename);
        ASSERT_TRUE(Told("saved: restarted", ++saves)) << byRename << m_view->ErrorOutput();
        // The new file is what is drawn: a white sky, or a black one again.
        if (white) EXPECT_TRUE(WaitFor([&] { return Lit() > Width * Height * 9 / 10; })) << byRename << " " << Lit();
        else EXPECT_TRUE(WaitFor([&] { return Lit() < Width * Height / 4; })) << byRename << " " << Lit();
    }
    // A file of another name in the folder is not the system.
    m_folder.WriteFile("other.zlm", System(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Told("saved: restarted", saves));
    EXPECT_FALSE(Told("saved: restarted", saves + 1, 1.0)) << m_view->ErrorOutput();

    Key("q", true);
    EXPECT_EQ(m_view->Wait(Patience), 0) << m_view->ErrorOutput();
}

// The saver's stored order and status line are not the view's: it never
// records its file as the saver's last system, and draws its status line.
TEST_F(ZlmView, KeepsTheSaversOrderAndStatusSettingsToTheSaver)
{
    m_folder.WriteFile("settings", "; Zelmora settings store 1\n[Software\\Quillfen\\Zelmora\\ScreenSaver\\]\n"
                                   "\"Order\"=sz:\"continue\"\n\"StatusLine\"=sz:\"hidden\"\n\"LastSystem\"=sz:\"kept.zlm\"\n");
    m_folder.WriteFile("v.zlm", System(false));
    Start("v.zlm");
    ASSERT_TRUE(Told("zlm view: playing " + m_folder / "v.zlm")) << m_view->ErrorOutput();
    // The status line at the bottom-left.
    EXPECT_TRUE(WaitFor([&] { return CountLitPixels(m_xvfb.Connection(), m_window, 0, Height - 14, 200, 14) > 20; }));
    Key("q", true);
    EXPECT_EQ(m_view->Wait(Patience), 0) << m_view->ErrorOutput();
    std::ifstream in(m_folder / "settings");
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("\"LastSystem\"=sz:\"kept.zlm\""), std::string::npos) << stored;
}

TEST_F(ZlmView, PausesStepsOneTickAndSaysPaused)
{
    m_folder.WriteFile("p.zlm", System(false, 3));
    Start("p.zlm");
    ASSERT_TRUE(Told("playing")) << m_view->ErrorOutput();
    ASSERT_TRUE(WaitFor([&] { return Lit() > 500; }));
    // The status line (bottom left) while running.
    const int statusRunning = CountLitPixels(m_xvfb.Connection(), m_window, 0, Height - 20, 400, 20);

    Key("space");
    ASSERT_TRUE(Told("paused at step ")) << m_view->ErrorOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<unsigned long> paused = Grab(m_xvfb.Connection(), m_window);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Grab(m_xvfb.Connection(), m_window), paused) << "the picture moved while paused";
    // "Paused - " leads the status line now.
    const int statusPaused = CountLitPixels(m_xvfb.Connection(), m_window, 0, Height - 20, 400, 20);
    EXPECT_GT(statusPaused, statusRunning + 40) << statusRunning << " " << statusPaused;

    // The right arrow runs one tick: AnimationSpeed (3) steps, one new picture.
    const std::string told = m_view->ErrorOutput();
    const std::size_t at = told.find("paused at step ");
    const int step = std::stoi(told.substr(at + 15));
    Key("Right");
    ASSERT_TRUE(Told("zlm view: step " + std::to_string(step + 3) + "\n")) << m_view->ErrorOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<unsigned long> stepped = Grab(m_xvfb.Connection(), m_window);
    EXPECT_NE(stepped, paused);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Grab(m_xvfb.Connection(), m_window), stepped) << "still paused after the step";
    Key("Right");
    ASSERT_TRUE(Told("zlm view: step " + std::to_string(step + 6) + "\n")) << m_view->ErrorOutput();

    // r restarts at step 0 and stays paused; the next tick is step 3.
    Key("r");
    ASSERT_TRUE(Told("restarted")) << m_view->ErrorOutput();
    Key("Right");
    ASSERT_TRUE(Told("zlm view: step 3\n")) << m_view->ErrorOutput();

    // Space again: the picture moves on.
    Key("space");
    ASSERT_TRUE(Told("resumed")) << m_view->ErrorOutput();
    const std::vector<unsigned long> before = Grab(m_xvfb.Connection(), m_window);
    EXPECT_TRUE(WaitFor([&] { return Grab(m_xvfb.Connection(), m_window) != before; }));

    Key("Escape", true);
    EXPECT_EQ(m_view->Wait(Patience), 0) << m_view->ErrorOutput();
}

TEST_F(ZlmView, AFileThatDoesNotReadCleanlyShowsItsCheckAndWaits)
{
    // No file yet: what check says (it cannot be opened) and a wait.
    Start("late.zlm");
    ASSERT_TRUE(Told("late.zlm: not played: cannot open")) << m_view->ErrorOutput();
    // The text, top left, on black.
    EXPECT_TRUE(WaitFor([&] { return CountLitPixels(m_xvfb.Connection(), m_window, 0, 0, 400, 60) > 100; }));

    // Saved by a rename: it plays.
    Save(System(true), true);
    ASSERT_TRUE(Told("saved: restarted")) << m_view->ErrorOutput();
    EXPECT_TRUE(WaitFor([&] { return Lit() > Width * Height * 9 / 10; })) << Lit();

    // A typo: the check's notes replace the picture, and the view waits.
    std::string typo = System(false);
    typo.replace(typo.find("\tMass\t10"), 8, "\tMas\t10");
    Save(typo, false);
    ASSERT_TRUE(Told("late.zlm: not played: lines not read as written; waiting for the next save"))
        << m_view->ErrorOutput();
    EXPECT_TRUE(WaitFor([&] { return Lit() < Width * Height / 10; })) << Lit();
    const int text = CountLitPixels(m_xvfb.Connection(), m_window, 0, 0, 600, 120);
    EXPECT_GT(text, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_view->IsRunning());
    // Space and the arrow do nothing to a file that is not played.
    Key("space");
    Key("Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_view->ErrorOutput().find("paused"), std::string::npos) << m_view->ErrorOutput();

    // Mended: it plays again.
    Save(System(true), false);
    ASSERT_TRUE(Told("saved: restarted", 2)) << m_view->ErrorOutput();
    EXPECT_TRUE(WaitFor([&] { return Lit() > Width * Height * 9 / 10; })) << Lit();

    m_view->Signal(SIGTERM);
    EXPECT_EQ(m_view->Wait(Patience), 0) << m_view->ErrorOutput();
}

// The rows from the top to the bottom of the near-white grey pixels of a
// rectangle of the window (the status text); 0 when there are none.
int TextRows(Display* display, Window window, int x, int y, int w, int h)
{
    const std::vector<unsigned long> pixels = Grab(display, window, x, y, w, h);
    int top = h, bottom = -1;
    for (int row = 0; row < h && !pixels.empty(); ++row)
        for (int column = 0; column < w; ++column) {
            const unsigned long p = pixels[static_cast<std::size_t>(row) * w + column];
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > 128 && std::abs(r - g) < 8 && std::abs(g - b) < 8) {
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    return bottom >= top ? bottom - top + 1 : 0;
}

// On a desktop whose Xft.dpi is 192 the view draws as the saver does there:
// the status text twice as tall as at 96.
TEST_F(ZlmView, DrawsAtTheDesktopsScale)
{
    m_folder.WriteFile("s.zlm", System(false));
    const auto statusRows = [&] {
        Start("s.zlm");
        int rows = 0;
        EXPECT_TRUE(WaitFor([&] { return (rows = TextRows(m_xvfb.Connection(), m_window, 0, Height - 90, 330, 90)) > 0; }));
        // A frame or two later, with both lines drawn.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rows = TextRows(m_xvfb.Connection(), m_window, 0, Height - 90, 330, 90);
        Key("Escape", true);
        EXPECT_EQ(m_view->Wait(Patience), 0) << m_view->ErrorOutput();
        return rows;
    };
    const int at96 = statusRows();
    Display* display = m_xvfb.Connection();
    const std::string resources = "Xft.dpi:\t192\n";
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()),
                    static_cast<int>(resources.size()));
    XSync(display, False);
    const int at192 = statusRows();
    EXPECT_GE(at96, 10);
    EXPECT_NEAR(at192, 2 * at96, 6) << at96;
}

// Without a display there is nothing to show: a message and status 1.
TEST(ZlmViewAlone, NeedsADisplay)
{
    CTempFolder folder;
    folder.WriteFile("a.zlm", System(false));
    CProcess view({Zlm, "view", folder / "a.zlm"}, {{"DISPLAY", ""}});
    EXPECT_EQ(view.Wait(Patience), 1);
    EXPECT_NE(view.ErrorOutput().find("zlm view: cannot open the display"), std::string::npos) << view.ErrorOutput();
}

}  // namespace
