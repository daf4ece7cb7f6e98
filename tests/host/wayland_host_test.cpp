// The saver on a Wayland desktop, in a private Weston (headless, pixman):
// full screen through XWayland and as a native client, a native window, one
// framed picture per output, the output's scale, one saver per display.
// Looked at through weston-screenshooter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <thread>

#include "tests/host/wayland_support.h"
#include "tests/host/x11_support.h"
#include "tests/saver/support/temp_folder.h"

namespace {

class WaylandHost : public testing::Test {
protected:
    WaylandHost() { m_folder.WriteFile("sun.zlm", SunSystem); }

    std::vector<std::string> Saver(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), ZelmoraPath());
        arguments.push_back("--folder");
        arguments.push_back(m_folder.Path());
        return arguments;
    }
    std::map<std::string, std::string> Settings(std::map<std::string, std::string> more = {}) const
    {
        more["ZELMORA_SETTINGS_FILE"] = m_folder / "settings";
        more["XDG_DATA_HOME"] = m_folder / "data";
        more.emplace("ZELMORA_HOST", "");
        return more;
    }
    // Takes screenshots until `test` holds; false after the time.
    template <typename Test>
    bool WaitForPicture(CWeston& weston, SPicture& picture, Test test, double seconds = 60)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (weston.Screenshot(picture) && test(picture)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }
    // The saver keeps running until SIGTERM, which it ends on with status 0.
    static void EndsOnTerm(CProcess& saver)
    {
        EXPECT_TRUE(saver.IsRunning()) << saver.ErrorOutput();
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.Wait(30), 0) << saver.ErrorOutput();
    }
    // The last screenshot of a test, kept where it can be looked at.
    std::string Keep(const SPicture& picture, const std::string& name) const
    {
        const std::string path = std::string(ZELMORA_BINARY_DIR) + "/tests/host/" + name + ".png";
        picture.Save(path);
        return path;
    }

    CTempFolder m_folder;
};

TEST_F(WaylandHost, FullScreenThroughXWaylandStaysAndDrawsTheSystem)
{
    CWeston weston(480, 360, true);
    ASSERT_FALSE(weston.XDisplay().empty()) << weston.Log();
    // As in a Wayland session that asks for X11: both displays are named.
    CProcess saver(Saver({"/s"}), Settings(weston.ClientEnvironment({{"DISPLAY", weston.XDisplay()},
                                                                      {"ZELMORA_HOST", "x11"}})));
    SPicture picture;
    const bool shown = WaitForPicture(weston, picture, [&](const SPicture& p) {
        // Over the whole output, the shell's panel at the top included.
        return ShowsSaver(p, 0, 0, 480, 360) && p.CountLit(0, 0, 480, 32) < 480 * 32 / 10;
    });
    const std::string kept = Keep(picture, "xwayland-full-screen");
    EXPECT_TRUE(shown) << saver.ErrorOutput() << "\nlast screenshot: " << kept;
    EndsOnTerm(saver);
}

TEST_F(WaylandHost, NativeFullScreenStaysAndDrawsTheSystem)
{
    CWeston weston(480, 360, false);
    CProcess saver(Saver({"/s"}), Settings(weston.ClientEnvironment()));
    SPicture picture;
    const bool shown = WaitForPicture(weston, picture, [&](const SPicture& p) {
        return ShowsSaver(p, 0, 0, 480, 360) && p.CountLit(0, 0, 480, 32) < 480 * 32 / 10;
    });
    const std::string kept = Keep(picture, "wayland-full-screen");
    EXPECT_TRUE(shown) << saver.ErrorOutput() << "\nlast screenshot: " << kept;
    EndsOnTerm(saver);
}

TEST_F(WaylandHost, NativeWindowShowsTheSystemOnTheDesktop)
{
    CWeston weston(640, 480, false);
    CProcess saver(Saver({"-window", "-geometry", "320x240"}), Settings(weston.ClientEnvironment()));
    SPicture picture;
    const bool shown = WaitForPicture(weston, picture, [&](const SPicture& p) {
        // The window's black sky beside the lit desktop: about 320 x 240
        // dark pixels, and the sun lit among them.
        const int dark = p.Width * p.Height - p.CountLit(0, 0, p.Width, p.Height, 12);
        return dark > 320 * 240 * 8 / 10 && dark < 320 * 240 * 11 / 10 &&
               p.CountLit(0, 0, p.Width, p.Height, 12) > p.Width * p.Height / 2;
    });
    const std::string kept = Keep(picture, "wayland-window");
    EXPECT_TRUE(shown) << saver.ErrorOutput() << "\nlast screenshot: " << kept;
    EndsOnTerm(saver);
}

TEST_F(WaylandHost, EveryOutputGetsItsOwnFramedPicture)
{
    CWeston parent(1024, 768, false);
    CWeston weston(parent, 320, 240, 2, 1);
    CProcess saver(Saver({"/s"}), Settings(weston.ClientEnvironment()));
    SPicture picture;
    const bool shown = WaitForPicture(weston, picture, [&](const SPicture& p) {
        // Two outputs side by side, each with the sun in its middle and the
        // status text in its own bottom-left corner.
        return p.Width == 640 && p.Height == 240 && ShowsSaver(p, 0, 0, 320, 240) && ShowsSaver(p, 320, 0, 320, 240);
    });
    const std::string kept = Keep(picture, "wayland-two-outputs");
    EXPECT_TRUE(shown) << saver.ErrorOutput() << "\nlast screenshot: " << kept;
    EndsOnTerm(saver);
}

// Without the layer shell too (xdg-shell full-screen surfaces, each on the
// output it entered), "span" draws one picture over both outputs: the sun
// sits on the seam, half on each, and the one status line is the first's.
TEST_F(WaylandHost, SpanDrawsOnePictureOverTheFullScreenSurfaces)
{
    CWeston parent(1024, 768, false);
    CWeston weston(parent, 320, 240, 2, 1);
    CProcess saver(Saver({"/s", "--monitors", "span"}), Settings(weston.ClientEnvironment()));
    SPicture picture;
    const bool shown = WaitForPicture(weston, picture, [&](const SPicture& p) {
        const int left = p.CountLit(280, 80, 40, 80), right = p.CountLit(320, 80, 40, 80);
        return p.Width == 640 && p.Height == 240 && left > 200 && right > 200 &&
               std::abs(left - right) < (left + right) / 5 && p.CountLit(0, 200, 160, 40) > 40 &&
               p.CountLit(320, 200, 160, 40) == 0;
    });
    const std::string kept = Keep(picture, "wayland-span");
    EXPECT_TRUE(shown) << saver.ErrorOutput() << "\nlast screenshot: " << kept;
    EndsOnTerm(saver);
}

TEST_F(WaylandHost, AScaledOutputGetsBuffersOfItsPixelsAndTextOfItsScale)
{
    CWeston parent(1024, 768, false);
    // The status text's height on an output of scale 1, then on one of
    // scale 2 with the same size in units.
    int heights[2] = {0, 0};
    for (int scale = 1; scale <= 2; ++scale) {
        CWeston weston(parent, 320, 240, 1, scale);
        CProcess saver(Saver({"/s"}), Settings(weston.ClientEnvironment()));
        const int width = 320 * scale, height = 240 * scale;
        const int text = height - 40 * scale;  // the status lines' rows
        SPicture picture;
        // Drawn at the output's pixels, the text's edges fall on odd columns
        // as often as on even ones, and are hard (bitmap glyphs): a buffer
        // of half the pixels blown up twice has only even runs, or soft
        // edges when filtered.
        const bool shown = WaitForPicture(weston, picture, [&](const SPicture& p) {
            int runs = 0, uneven = 0;
            p.CountRuns(0, text, width / 2, height - text, runs, uneven);
            return p.Width == width && p.Height == height && ShowsSaver(p, 0, 0, width, height) && runs > 40 &&
                   uneven > runs / 4 && p.CountHalfLit(0, text, width / 2, height - text) < runs / 4;
        });
        const std::string kept = Keep(picture, "wayland-scale-" + std::to_string(scale));
        EXPECT_TRUE(shown) << saver.ErrorOutput() << "\nlast screenshot: " << kept;
        heights[scale - 1] = picture.LitRowsSpan(0, text, width / 2, height - text);
        EndsOnTerm(saver);
    }
    // Twice the pixels, twice as tall: the same text to the eye.
    EXPECT_GE(heights[1], heights[0] * 17 / 10) << heights[0] << " then " << heights[1];
    EXPECT_LE(heights[1], heights[0] * 23 / 10) << heights[0] << " then " << heights[1];
}

TEST_F(WaylandHost, ASecondFullScreenSaverLeavesTheFirst)
{
    CWeston weston(320, 240, false);
    CProcess first(Saver({"/s"}), Settings(weston.ClientEnvironment()));
    SPicture picture;
    ASSERT_TRUE(WaitForPicture(weston, picture, [&](const SPicture& p) { return ShowsSaver(p, 0, 0, 320, 240); }))
        << first.ErrorOutput();
    CProcess second(Saver({"/s"}), Settings(weston.ClientEnvironment()));
    EXPECT_EQ(second.Wait(30), 0) << second.ErrorOutput();
    EndsOnTerm(first);
}

}  // namespace
