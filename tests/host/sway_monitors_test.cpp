// The Monitors setting on a wlroots desktop: a private headless sway with
// two outputs side by side, the saver's layer surfaces on both, looked at
// through grim. A single sun at the origin shows where each picture is
// centred.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "tests/host/sway_support.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// A single sun at the origin; nothing else is drawn but the status line.
const char* const SunAtTheOrigin =
    "Environment Settings\r\nStarsDisplay\t0\r\nAxesDisplay\t0\r\nAxesLabelsDisplay\t0\r\n"
    "\r\nSolar Plane\r\nDisplay\t0\r\n"
    "\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t2\r\nLocked\t1\r\n";

// The sun's green pixels in a rectangle of the screenshot: how many, and
// their middle in the rectangle's own pixels.
struct SSun {
    int Pixels = 0;
    double X = 0, Y = 0;
};

SSun SunIn(const SPicture& p, int x0, int y0, int w, int h)
{
    SSun sun;
    double sx = 0, sy = 0;
    for (int y = y0; y < y0 + h && y < p.Height; ++y)
        for (int x = x0; x < x0 + w && x < p.Width; ++x) {
            const std::uint8_t* px = &p.Rgb[(static_cast<std::size_t>(y) * p.Width + x) * 3];
            if (px[1] > px[0] + 10 && px[1] > px[2] + 10) {
                ++sun.Pixels;
                sx += x - x0;
                sy += y - y0;
            }
        }
    if (sun.Pixels > 0) {
        sun.X = sx / sun.Pixels;
        sun.Y = sy / sun.Pixels;
    }
    return sun;
}

// The sun in the middle of the rectangle (within 2 % of its sides).
bool SunInTheMiddle(const SPicture& p, int x, int y, int w, int h)
{
    const SSun sun = SunIn(p, x, y, w, h);
    return sun.Pixels >= 20 && std::abs(sun.X - (w - 1) / 2.0) <= w / 50.0 &&
           std::abs(sun.Y - (h - 1) / 2.0) <= h / 50.0;
}

std::vector<std::uint8_t> PixelsOf(const SPicture& p, int x0, int y0, int w, int h)
{
    std::vector<std::uint8_t> pixels;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) pixels.push_back(p.Rgb[(static_cast<std::size_t>(y) * p.Width + x) * 3 + c]);
    return pixels;
}

// Two outputs of 400 x 300 logical pixels; the second at `secondScale`.
// grim draws the screenshot at the highest scale.
struct SMonitorsCase {
    const char* Name;
    const char* Monitors;
    int SecondScale;
};
void PrintTo(const SMonitorsCase& c, std::ostream* os) { *os << c.Name; }

class SwayOutputs : public testing::Test {
protected:
    static constexpr int Width = 400, Height = 300;

    // Two outputs of Width x Height logical pixels, the second at the scale.
    void StartSway(int secondScale)
    {
        const std::string why = CSway::WhyNot();
        if (!why.empty()) GTEST_SKIP() << why;
        m_folder.WriteFile("sun.zlm", SunAtTheOrigin);
        std::string bigger = SunAtTheOrigin;
        bigger.replace(bigger.find("Radius\t2"), 9, "Radius\t4");
        m_folder.WriteFile("two.zlm", bigger);
        try {
            m_sway = std::make_unique<CSway>(std::vector<CSway::SOutput>{
                {Width, Height, 1}, {Width * secondScale, Height * secondScale, secondScale}});
        } catch (const std::runtime_error& error) {
            GTEST_SKIP() << "sway cannot run here: " << error.what();
        }
    }

    std::unique_ptr<CProcess> Saver(const std::string& monitors)
    {
        return std::make_unique<CProcess>(
            std::vector<std::string>{ZelmoraPath(), "/s", "--folder", m_folder.Path(), "--monitors", monitors},
            m_sway->ClientEnvironment({{"ZELMORA_SETTINGS_FILE", m_folder / "settings"},
                                       {"XDG_DATA_HOME", m_folder / "data"},
                                       {"ZELMORA_HOST", ""}}));
    }

    // Polls screenshots until `test` holds of one; false after the time.
    // The screenshot's pixels per logical pixel in `f`.
    template <typename Test>
    bool WaitForPicture(SPicture& picture, Test test, double seconds = 60)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (m_sway->Screenshot(picture) && picture.Width >= Width && test(picture, picture.Height / Height))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    std::string Keep(const SPicture& picture, const std::string& name) const
    {
        const std::string path = std::string(ZELMORA_BINARY_DIR) + "/tests/host/sway-monitors-" + name + ".png";
        picture.Save(path);
        return path;
    }

    CTempFolder m_folder;
    std::unique_ptr<CSway> m_sway;
};

class SwayMonitors : public SwayOutputs, public testing::WithParamInterface<SMonitorsCase> {
protected:
    void SetUp() override { StartSway(GetParam().SecondScale); }
    std::string Keep(const SPicture& picture) const { return SwayOutputs::Keep(picture, GetParam().Name); }
};

TEST_P(SwayMonitors, FillTheOutputsAsTheSettingSays)
{
    const std::string monitors = GetParam().Monitors;
    auto saver = Saver(monitors);
    SPicture picture;
    bool shown = false;
    if (monitors == "span") {
        // One picture over both outputs: the sun on the seam between them,
        // half on each, one status line at the bottom-left of the first.
        shown = WaitForPicture(picture, [](const SPicture& p, int f) {
            const SSun left = SunIn(p, 0, 0, Width * f, Height * f), right = SunIn(p, Width * f, 0, Width * f, Height * f);
            return SunInTheMiddle(p, 0, 0, 2 * Width * f, Height * f) && left.Pixels > 10 && right.Pixels > 10 &&
                   std::abs(left.Pixels - right.Pixels) < (left.Pixels + right.Pixels) / 4 &&
                   p.CountLit(0, (Height - 14) * f, 120 * f, 14 * f) > 20 &&
                   p.CountLit(Width * f, (Height - 14) * f, 120 * f, 14 * f) == 0;
        });
    } else if (monitors == "main") {
        // The first output advertised shows the system, the second is black.
        shown = WaitForPicture(picture, [](const SPicture& p, int f) {
            return SunInTheMiddle(p, 0, 0, Width * f, Height * f) && p.CountLit(Width * f, 0, Width * f, Height * f) == 0;
        });
    } else {
        // "each" and "different": a whole system in the middle of each output,
        // with its status line.
        shown = WaitForPicture(picture, [&monitors](const SPicture& p, int f) {
            if (!SunInTheMiddle(p, 0, 0, Width * f, Height * f) || !SunInTheMiddle(p, Width * f, 0, Width * f, Height * f))
                return false;
            if (p.CountLit(0, (Height - 14) * f, 120 * f, 14 * f) <= 20 ||
                p.CountLit(Width * f, (Height - 14) * f, 120 * f, 14 * f) <= 20)
                return false;
            // "each": the same system on both (the same sun); "different":
            // the second output's own (sun.zlm, then two.zlm: the larger sun),
            // whose status line names its own file.
            const SSun first = SunIn(p, 0, 0, Width * f, Height * f);
            const SSun second = SunIn(p, Width * f, 0, Width * f, Height * f);
            const bool statusDiffers = PixelsOf(p, 0, (Height - 14) * f, Width * f, 14 * f) !=
                                       PixelsOf(p, Width * f, (Height - 14) * f, Width * f, 14 * f);
            if (monitors == "different") return second.Pixels > 2 * first.Pixels && statusDiffers;
            return std::abs(first.Pixels - second.Pixels) <= first.Pixels / 10 && !statusDiffers;
        });
    }
    const std::string kept = Keep(picture);
    EXPECT_TRUE(shown) << saver->ErrorOutput() << "\nlast screenshot: " << kept;
    ASSERT_TRUE(saver->IsRunning()) << saver->ErrorOutput();
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(30), 0) << saver->ErrorOutput();
}

// One picture over the outputs as they are: when the second output takes a
// narrower mode, the picture spans the narrower layout, its middle now
// within the first output.
TEST_F(SwayOutputs, SpanFollowsAChangeOfTheLayout)
{
    StartSway(1);
    auto saver = Saver("span");
    SPicture picture;
    ASSERT_TRUE(WaitForPicture(picture, [](const SPicture& p, int f) {
        return p.Width == 2 * Width * f && SunInTheMiddle(p, 0, 0, 2 * Width * f, Height * f);
    })) << saver->ErrorOutput() << "\nlast screenshot: " << Keep(picture, "span-before");
    const std::string reply = m_sway->Message({"output", "HEADLESS-2", "mode", std::to_string(Width / 2) + "x" + std::to_string(Height)});
    ASSERT_NE(reply.find("\"success\": true"), std::string::npos) << reply;
    const bool followed = WaitForPicture(picture, [](const SPicture& p, int f) {
        return p.Width == Width * 3 / 2 * f && SunInTheMiddle(p, 0, 0, Width * 3 / 2 * f, Height * f);
    });
    const std::string kept = Keep(picture, "span-after");
    EXPECT_TRUE(followed) << saver->ErrorOutput() << "\nlast screenshot: " << kept;
    ASSERT_TRUE(saver->IsRunning()) << saver->ErrorOutput();
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(30), 0) << saver->ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(Settings, SwayMonitors, testing::Values(
    SMonitorsCase{"Each", "each", 1},
    SMonitorsCase{"Span", "span", 1},
    SMonitorsCase{"SpanOverScales", "span", 2},
    SMonitorsCase{"Different", "different", 1},
    SMonitorsCase{"Main", "main", 1}),
    [](const testing::TestParamInfo<SMonitorsCase>& info) { return std::string(info.param.Name); });

}  // namespace
