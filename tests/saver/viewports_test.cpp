// One viewport per monitor: the layout that the host's monitors give, and the
// frame driver drawing one state into every viewport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fonts/font_glyphs.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/frame_capture.h"
#include "saver/frame_driver.h"
#include "saver/monitor_systems.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/viewport_layout.h"
#include "tests/saver/support/temp_folder.h"

// Rectangles in failure messages.
static std::ostream& operator<<(std::ostream& out, const SViewportRect& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

struct SLayoutCase {
    const char* Name;
    SViewportRect Client;
    std::vector<SViewportRect> Monitors;
    std::vector<SViewportRect> Viewports;
    bool HasGaps;
    bool Overlapping = false;
};

class Layout : public testing::TestWithParam<SLayoutCase> {};

TEST_P(Layout, ClipsDropsRepeatsAndFindsGaps)
{
    const SLayoutCase& c = GetParam();
    const SViewportLayout layout = MakeViewportLayout(c.Client, c.Monitors);
    EXPECT_EQ(layout.Surface, (SViewportRect{0, 0, c.Client.right - c.Client.left, c.Client.bottom - c.Client.top}));
    ASSERT_EQ(layout.Viewports.size(), c.Viewports.size());
    for (std::size_t i = 0; i < c.Viewports.size(); ++i) EXPECT_EQ(layout.Viewports[i], c.Viewports[i]) << i;
    EXPECT_EQ(layout.HasGaps, c.HasGaps);
    EXPECT_EQ(layout.Overlapping, c.Overlapping);
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, testing::Values(
    SLayoutCase{"NoMonitors", {0, 0, 640, 480}, {}, {{0, 0, 640, 480}}, false},
    SLayoutCase{"OneMonitor", {0, 0, 640, 480}, {{0, 0, 640, 480}}, {{0, 0, 640, 480}}, false},
    SLayoutCase{"SideBySide", {0, 0, 2560, 720}, {{0, 0, 1280, 720}, {1280, 0, 2560, 720}},
                {{0, 0, 1280, 720}, {1280, 0, 2560, 720}}, false},
    SLayoutCase{"Unequal", {0, 0, 2304, 768}, {{0, 0, 1280, 720}, {1280, 0, 2304, 768}},
                {{0, 0, 1280, 720}, {1280, 0, 2304, 768}}, true},
    SLayoutCase{"Mirrored", {0, 0, 1280, 720}, {{0, 0, 1280, 720}, {0, 0, 1280, 720}}, {{0, 0, 1280, 720}}, false},
    SLayoutCase{"Overlapping", {0, 0, 1500, 720}, {{0, 0, 1280, 720}, {220, 0, 1500, 720}},
                {{0, 0, 1280, 720}, {220, 0, 1500, 720}}, true, true},
    SLayoutCase{"ClippedToTheWindow", {0, 0, 1000, 500}, {{-100, -50, 600, 500}, {600, 0, 1400, 900}},
                {{0, 0, 600, 500}, {600, 0, 1000, 500}}, false},
    SLayoutCase{"OutsideAndInvertedDropped", {0, 0, 800, 600},
                {{900, 0, 1200, 600}, {400, 300, 100, 600}, {0, 0, 0, 600}}, {{0, 0, 800, 600}}, false},
    SLayoutCase{"ClientNotAtTheOrigin", {10, 20, 650, 500}, {}, {{0, 0, 640, 480}}, false},
    SLayoutCase{"MinimisedWindow", {0, 0, 640, 0}, {{0, 0, 320, 240}}, {{0, 0, 640, 0}}, false}),
    [](const testing::TestParamInfo<SLayoutCase>& info) { return std::string(info.param.Name); });

TEST(Layout, ManyMonitorsAreBounded)
{
    std::vector<SViewportRect> monitors;
    for (int i = 0; i < 10000; ++i) monitors.push_back({i, 0, i + 1, 1});
    const SViewportLayout layout = MakeViewportLayout({0, 0, 10000, 1}, monitors);
    EXPECT_EQ(layout.Viewports.size(), MaxViewports);
    EXPECT_TRUE(layout.HasGaps);
}

// A headless surface whose monitors the test sets.
class CMonitorSurface : public CSaverWindow {
public:
    CMonitorSurface(int width, int height) : Width(width), Height(height) {}

    int Width, Height;
    std::vector<SViewportRect> Monitors;
    int Swaps = 0;
    std::unique_ptr<CEglContext> Context;

    SViewportRect GetClientRect() override { return {0, 0, Width, Height}; }
    std::vector<SViewportRect> GetMonitorRects() override { return Monitors; }
    // The scale of the monitor whose rectangle is asked for (Scales[i] for
    // Monitors[i]), or WindowScale.
    double GetScaleAt(const SViewportRect& rect) override
    {
        for (std::size_t i = 0; i < Monitors.size() && i < Scales.size(); ++i)
            if (Monitors[i] == rect) return Scales[i];
        return WindowScale;
    }
    std::vector<double> Scales;
    double WindowScale = 1.0;
    void CreateRenderingContext() override
    {
        std::string error;
        Context = CEglContext::CreateHeadless(Width, Height, error);
        ASSERT_TRUE(Context) << error;
        ASSERT_TRUE(Context->MakeCurrent());
    }
    void DeleteRenderingContext() override { Context.reset(); }
    void SetTimer(int) override {}
    void KillTimer() override {}
    void SwapBuffers() override
    {
        ++Swaps;
        if (Context) Context->SwapBuffers();
    }
};

// A picture read back top-down, and what the tests look for in a part of it.
struct SPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgba;

    static SPicture Read(int width, int height) { return {width, height, ReadFrameTopDown(width, height)}; }
    const std::uint8_t* At(int x, int y) const { return &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4]; }
    // A part of the picture (top-left origin) as a picture of its own.
    SPicture Part(const SViewportRect& r) const
    {
        SPicture p{r.right - r.left, r.bottom - r.top, {}};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) p.Rgba.insert(p.Rgba.end(), At(x, y), At(x, y) + 4);
        return p;
    }
    // Pixels of the rectangle that differ from the colour.
    int CountNot(const SViewportRect& r, std::uint8_t grey) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint8_t* p = At(x, y);
                n += p[0] != grey || p[1] != grey || p[2] != grey;
            }
        return n;
    }
    // The middle of the sun: the pixels of its green (the solar plane's grid
    // and the status line are grey).
    bool SunCentre(double& cx, double& cy) const
    {
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const std::uint8_t* p = At(x, y);
                if (p[1] > p[0] + 10 && p[1] > p[2] + 10) sx += x, sy += y, n += 1;
            }
        if (n < 10) return false;
        cx = sx / n;
        cy = sy / n;
        return true;
    }
    // The columns that hold some of the sun's green: one sun's width, or the
    // sum of the widths of several side by side.
    int SunColumns() const
    {
        int columns = 0;
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y) {
                const std::uint8_t* p = At(x, y);
                if (p[1] > p[0] + 10 && p[1] > p[2] + 10) {
                    ++columns;
                    break;
                }
            }
        return columns;
    }
    // Rows (top and bottom, inclusive) of the bright, grey pixels in the
    // rectangle: the status text's extent; false when there are none.
    bool TextRows(const SViewportRect& r, int& top, int& bottom) const
    {
        top = r.bottom;
        bottom = r.top - 1;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint8_t* p = At(x, y);
                if (p[0] > 128 && std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        return bottom >= top;
    }
    // Pixels that differ from the other picture's by more than a rounding
    // (smooth lines are rasterised a little differently at other offsets).
    int CountDifferent(const SPicture& other) const
    {
        int n = 0;
        for (std::size_t i = 0; i + 3 < Rgba.size() && i + 3 < other.Rgba.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                if (std::abs(Rgba[i + k] - other.Rgba[i + k]) > 8) {
                    ++n;
                    break;
                }
        return n;
    }
};

// A single sun at the origin, nothing else drawn but the status line.
const std::string SunAtTheOrigin =
    "Environment Settings\r\nStarsDisplay\t0\r\nAxesDisplay\t0\r\nAxesLabelsDisplay\t0\r\n%REVERSE%"
    "\r\nSolar Plane\r\nDisplay\t0\r\n"
    "\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t2\r\nLocked\t1\r\n";

class Viewports : public testing::Test {
protected:
    Viewports() : m_store("ZELMORA_SETTINGS_FILE", m_folder / "settings"), m_data("XDG_DATA_HOME", m_folder / "data")
    {
        CreateGlobals();
        g_Document->Renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
        SystemIndex = 1;
        FramesShown = 0;
        g_SettingsOverrides = {};
        g_SettingsOverrides.Folder = m_folder.Path();
    }
    ~Viewports() override
    {
        if (g_Document && m_surface) ScreenSaverProc(*m_surface, ESaverMessage::Destroy);
        ReleaseGlobals();
        g_SettingsOverrides = {};
    }

    void Start(int width, int height, std::vector<SViewportRect> monitors, bool reverse = false)
    {
        std::string system = SunAtTheOrigin;
        system.replace(system.find("%REVERSE%"), 9, reverse ? "ReverseBackground\t1\r\n" : "");
        m_folder.WriteFile("sun.zlm", system);
        m_surface = std::make_unique<CMonitorSurface>(width, height);
        m_surface->Monitors = std::move(monitors);
        ScreenSaverProc(*m_surface, ESaverMessage::Create);
        ASSERT_NE(m_surface->Context, nullptr);
    }

    // The same state drawn alone into a window the size of the viewport (at
    // the bottom-left of the same surface), as a single monitor shows it.
    SPicture SingleWindowFrame(const SViewportRect& viewport)
    {
        CSceneRenderer& renderer = g_Document->Renderer;
        const SViewportRect saved = renderer.GetViewportRect();
        const int w = viewport.right - viewport.left, h = viewport.bottom - viewport.top;
        renderer.SetViewportRect({0, 0, w, h});
        renderer.RenderFrame(g_Document->ViewControls.ViewPosition, StatusText);
        renderer.SetViewportRect(saved);
        const SPicture all = SPicture::Read(m_surface->Width, m_surface->Height);
        return all.Part({0, m_surface->Height - h, w, m_surface->Height});
    }

    CTempFolder m_folder;
    CScopedEnvironment m_store;
    CScopedEnvironment m_data;
    std::unique_ptr<CMonitorSurface> m_surface;
};

struct SMonitorCase {
    const char* Name;
    int Width, Height;
    std::vector<SViewportRect> Monitors;
};
class EveryMonitor : public Viewports, public testing::WithParamInterface<SMonitorCase> {};

TEST_P(EveryMonitor, ShowsTheWholeSystemAsASingleWindowWould)
{
    const SMonitorCase& c = GetParam();
    Start(c.Width, c.Height, c.Monitors);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(c.Width, c.Height);

    for (const SViewportRect& monitor : c.Monitors) {
        SCOPED_TRACE(testing::Message() << monitor);
        const SPicture part = frame.Part(monitor);
        // The sun in the middle of the monitor.
        double cx = 0, cy = 0;
        ASSERT_TRUE(part.SunCentre(cx, cy));
        EXPECT_NEAR(cx, (part.Width - 1) / 2.0, 1.0);  // pixel indices: the middle of W is (W - 1) / 2
        EXPECT_NEAR(cy, (part.Height - 1) / 2.0, 1.0);
        // The status line at the monitor's own bottom-left.
        EXPECT_GT(part.CountNot({0, part.Height - 12, 60, part.Height}, 0), 20);
        // The frame of a window of that size, up to rounding.
        const SPicture single = SingleWindowFrame(monitor);
        ASSERT_EQ(single.Rgba.size(), part.Rgba.size());
        EXPECT_LE(part.CountDifferent(single), part.Width * part.Height / 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryMonitor, testing::Values(
    SMonitorCase{"TwoEqual", 256, 96, {{0, 0, 128, 96}, {128, 0, 256, 96}}},
    SMonitorCase{"Unequal", 256, 120, {{0, 0, 160, 120}, {160, 24, 256, 96}}},
    SMonitorCase{"Stacked", 160, 200, {{0, 0, 160, 90}, {16, 90, 144, 200}}},
    SMonitorCase{"Three", 300, 80, {{0, 0, 100, 80}, {100, 0, 200, 80}, {200, 0, 300, 80}}}),
    [](const testing::TestParamInfo<SMonitorCase>& info) { return std::string(info.param.Name); });

// Each monitor draws at its own scale, and follows a change of it.
TEST_F(Viewports, EachMonitorsStatusTextAtItsOwnScale)
{
    const std::vector<SViewportRect> monitors{{0, 0, 320, 200}, {320, 0, 640, 200}};
    Start(640, 200, monitors);
    m_surface->Scales = {1.0, 2.0};
    ScreenSaverProc(*m_surface, ESaverMessage::DisplayChange);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    SPicture frame = SPicture::Read(640, 200);
    int heights[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // The two status lines in the bottom half, left of the sun.
        int top = 0, bottom = 0;
        ASSERT_TRUE(frame.TextRows({monitors[i].left, 100, monitors[i].left + 150, 200}, top, bottom)) << i;
        heights[i] = bottom - top + 1;
        // The lower line's baseline 10 logical pixels above the bottom edge
        // (a descender may reach below it).
        EXPECT_NEAR(bottom, 199 - 10 * (i + 1), 4) << i;
    }
    // Two lines 20 logical pixels apart with their descenders: about 31
    // pixels at scale 1, twice that at 2.
    EXPECT_NEAR(heights[1], 2.0 * heights[0], 0.2 * heights[0]) << heights[0] << " " << heights[1];

    // The monitors swap their scales.
    m_surface->Scales = {2.0, 1.0};
    ScreenSaverProc(*m_surface, ESaverMessage::DisplayChange);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    frame = SPicture::Read(640, 200);
    int top = 0, bottom = 0;
    ASSERT_TRUE(frame.TextRows({0, 100, 150, 200}, top, bottom));
    EXPECT_EQ(bottom - top + 1, heights[1]);
    ASSERT_TRUE(frame.TextRows({320, 100, 470, 200}, top, bottom));
    EXPECT_EQ(bottom - top + 1, heights[0]);
}

TEST_F(Viewports, OutsideEveryMonitorStaysBlackOnAWhiteBackground)
{
    Start(256, 120, {{0, 0, 160, 120}, {160, 24, 256, 96}}, true);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(256, 120);
    EXPECT_EQ(frame.CountNot({160, 0, 256, 24}, 0), 0);
    EXPECT_EQ(frame.CountNot({160, 96, 256, 120}, 0), 0);
    // The monitors themselves are white where nothing is drawn.
    EXPECT_EQ(frame.At(150, 5)[0], 255);
    EXPECT_EQ(frame.At(250, 30)[0], 255);
}

TEST_F(Viewports, WhiteBackgroundsOfTiledAndOverlappingMonitors)
{
    // Tiled: the surface is cleared once, to white. Overlapping: the second
    // monitor's frame clears its own rectangle over the first's.
    for (const std::vector<SViewportRect>& monitors :
         {std::vector<SViewportRect>{{0, 0, 128, 96}, {128, 0, 256, 96}},
          std::vector<SViewportRect>{{0, 0, 160, 96}, {96, 0, 256, 96}}}) {
        Start(256, 96, monitors, true);
        ScreenSaverProc(*m_surface, ESaverMessage::Timer);
        const SPicture frame = SPicture::Read(256, 96);
        for (const SViewportRect& monitor : monitors) {
            SCOPED_TRACE(testing::Message() << monitor);
            // The top rows are background only: white.
            EXPECT_EQ(frame.CountNot({monitor.left, 0, monitor.right, 8}, 255), 0);
        }
        // The second sun is whole: the first frame's sun is cleared away.
        double cx = 0, cy = 0;
        ASSERT_TRUE(frame.Part(monitors[1]).SunCentre(cx, cy));
        EXPECT_NEAR(cx, (monitors[1].right - monitors[1].left - 1) / 2.0, 1.0);
        ScreenSaverProc(*m_surface, ESaverMessage::Destroy);
        ReleaseGlobals();
        CreateGlobals();
        g_Document->Renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
        SystemIndex = 1;
        FramesShown = 0;
    }
}

TEST_F(Viewports, OneStepPerTickHoweverManyMonitors)
{
    Start(300, 80, {{0, 0, 100, 80}, {100, 0, 200, 80}, {200, 0, 300, 80}});
    for (int tick = 1; tick <= 3; ++tick) {
        ScreenSaverProc(*m_surface, ESaverMessage::Timer);
        EXPECT_EQ(g_Document->Engine.StepCount, tick);
        EXPECT_EQ(FramesShown, tick);
        EXPECT_EQ(m_surface->Swaps, tick);
    }
    // Between frames the renderer holds the whole window.
    EXPECT_EQ(g_Document->Renderer.GetViewportRect(), (SViewportRect{0, 0, 300, 80}));
}

TEST_F(Viewports, AChangeOfMonitorsIsFollowed)
{
    Start(256, 96, {{0, 0, 128, 96}, {128, 0, 256, 96}});
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    ASSERT_EQ(ViewportLayout.Viewports.size(), 2u);
    const int twoSuns = SPicture::Read(256, 96).SunColumns();

    // One monitor unplugged: the other now spans the whole window, with one
    // sun in its middle, as wide as each of the two before (the monitors are
    // as high as the window). Two suns, at 63.5 and 191.5, would have their
    // middle at 127.5 too.
    m_surface->Monitors = {{0, 0, 256, 96}};
    ScreenSaverProc(*m_surface, ESaverMessage::DisplayChange);
    ASSERT_EQ(ViewportLayout.Viewports.size(), 1u);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    double cx = 0, cy = 0;
    const SPicture unplugged = SPicture::Read(256, 96);
    ASSERT_TRUE(unplugged.SunCentre(cx, cy));
    EXPECT_NEAR(cx, 127.5, 1.0);
    EXPECT_NEAR(cy, 47.5, 1.0);
    EXPECT_GT(twoSuns, 10);
    EXPECT_NEAR(2 * unplugged.SunColumns(), twoSuns, 2) << "one sun, then two suns " << twoSuns << " columns wide";

    // A new arrangement of two, one smaller, with a gap.
    m_surface->Monitors = {{0, 0, 96, 72}, {96, 0, 256, 96}};
    ScreenSaverProc(*m_surface, ESaverMessage::DisplayChange);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(256, 96);
    for (const SViewportRect& monitor : m_surface->Monitors) {
        SCOPED_TRACE(testing::Message() << monitor);
        const SPicture part = frame.Part(monitor);
        ASSERT_TRUE(part.SunCentre(cx, cy));
        EXPECT_NEAR(cx, (part.Width - 1) / 2.0, 1.0);  // pixel indices: the middle of W is (W - 1) / 2
        EXPECT_NEAR(cy, (part.Height - 1) / 2.0, 1.0);
    }
    EXPECT_EQ(frame.CountNot({0, 72, 96, 96}, 0), 0);
}


// What each Monitors setting draws where.
struct SPlanCase {
    const char* Name;
    EMonitorsChoice Monitors;
    std::vector<SViewportRect> Layout;
    std::vector<SViewportDraw> Expected;
};
class Plan : public testing::TestWithParam<SPlanCase> {};

TEST_P(Plan, FillsTheViewportsAsTheSettingSays)
{
    const SPlanCase& c = GetParam();
    const SViewportLayout layout = MakeViewportLayout({0, 0, 256, 120}, c.Layout);
    const std::vector<SViewportDraw> plan = PlanViewportDraws(layout, c.Monitors);
    ASSERT_EQ(plan.size(), c.Expected.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan[i].Viewport, c.Expected[i].Viewport);
        EXPECT_EQ(plan[i].CopyOf, c.Expected[i].CopyOf);
        EXPECT_EQ(plan[i].System, c.Expected[i].System);
    }
}

const std::vector<SViewportRect> EqualPair = {{0, 0, 128, 120}, {128, 0, 256, 120}};
const std::vector<SViewportRect> UnequalPair = {{0, 0, 160, 120}, {160, 24, 256, 96}};
const std::vector<SViewportRect> EqualOverlapping = {{0, 0, 160, 120}, {96, 0, 256, 120}};
INSTANTIATE_TEST_SUITE_P(Cases, Plan, testing::Values(
    SPlanCase{"EachEqualIsACopy", EMonitorsChoice::Each, EqualPair, {{EqualPair[0], -1, 0}, {EqualPair[1], 0, 0}}},
    SPlanCase{"EachUnequalDrawsBoth", EMonitorsChoice::Each, UnequalPair, {{UnequalPair[0], -1, 0}, {UnequalPair[1], -1, 0}}},
    SPlanCase{"EachOverlappingDrawsBoth", EMonitorsChoice::Each, EqualOverlapping,
              {{EqualOverlapping[0], -1, 0}, {EqualOverlapping[1], -1, 0}}},
    SPlanCase{"EachThreeEqualCopyTheFirst", EMonitorsChoice::Each,
              {{0, 0, 80, 120}, {80, 0, 160, 120}, {160, 0, 240, 120}},
              {{{0, 0, 80, 120}, -1, 0}, {{80, 0, 160, 120}, 0, 0}, {{160, 0, 240, 120}, 0, 0}}},
    SPlanCase{"SpanIsTheWholeSurface", EMonitorsChoice::Span, UnequalPair, {{{0, 0, 256, 120}, -1, 0}}},
    SPlanCase{"MainIsTheFirst", EMonitorsChoice::Main, UnequalPair, {{UnequalPair[0], -1, 0}}},
    SPlanCase{"DifferentHasASystemEach", EMonitorsChoice::Different, EqualPair,
              {{EqualPair[0], -1, 0}, {EqualPair[1], -1, 1}}},
    SPlanCase{"OneMonitorIsOneDrawAnyway", EMonitorsChoice::Different, {}, {{{0, 0, 256, 120}, -1, 0}}}),
    [](const testing::TestParamInfo<SPlanCase>& info) { return std::string(info.param.Name); });

// Two monitors of one size: the second shows a copy of the first's picture,
// the same on every pixel, and the picture is the whole system with its
// status line.
TEST_F(Viewports, EqualMonitorsShowTheDrawnPictureCopiedExactly)
{
    m_folder.WriteFile("stars.zlm", "Environment Settings\r\nStarsDisplay\t1\r\n\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\n");
    Start(256, 96, {{0, 0, 128, 96}, {128, 0, 256, 96}});
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(256, 96);
    const SPicture drawn = frame.Part({0, 0, 128, 96}), copied = frame.Part({128, 0, 256, 96});
    EXPECT_GT(drawn.CountNot({0, 0, 128, 96}, 0), 200);
    EXPECT_GT(drawn.CountNot({0, 84, 60, 96}, 0), 20);  // the status line
    EXPECT_TRUE(drawn.Rgba == copied.Rgba) << copied.CountDifferent(drawn) << " pixels differ by more than rounding";
    const std::vector<SViewportDraw> plan = PlanViewportDraws(ViewportLayout, EMonitorsChoice::Each);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[1].CopyOf, 0);
}

TEST_F(Viewports, SpanCentresOnePictureOnTheWholeSurface)
{
    g_SettingsOverrides.Choices[0] = static_cast<int>(EMonitorsChoice::Span);
    Start(256, 120, UnequalPair);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(256, 120);
    double cx = 0, cy = 0;
    ASSERT_TRUE(frame.SunCentre(cx, cy));
    EXPECT_NEAR(cx, 127.5, 1.0);
    EXPECT_NEAR(cy, 59.5, 1.0);
    // One status line, at the surface's bottom-left; none at the second monitor's.
    EXPECT_GT(frame.CountNot({0, 108, 60, 120}, 0), 20);
    EXPECT_EQ(frame.CountNot({160, 84, 220, 96}, 0), 0);
}

TEST_F(Viewports, MainLeavesTheOtherMonitorBlack)
{
    g_SettingsOverrides.Choices[0] = static_cast<int>(EMonitorsChoice::Main);
    Start(256, 120, UnequalPair, true);  // a white background: black is the surface's
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(256, 120);
    double cx = 0, cy = 0;
    ASSERT_TRUE(frame.Part(UnequalPair[0]).SunCentre(cx, cy));
    EXPECT_NEAR(cx, 79.5, 1.0);
    EXPECT_NEAR(cy, 59.5, 1.0);
    EXPECT_EQ(frame.At(150, 5)[0], 255);
    EXPECT_EQ(frame.CountNot({160, 0, 256, 120}, 0), 0);
}

// Each monitor runs a system of its own, taken up in the order after the
// other's, and moves on past the others' on its own count.
TEST_F(Viewports, DifferentMonitorsRunSystemsOfTheirOwn)
{
    m_folder.WriteFile("tiny.zlm", "Planet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t0.5\r\n");
    m_folder.WriteFile("wide.zlm", "Planet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t4\r\n");
    g_SettingsOverrides.Choices[0] = static_cast<int>(EMonitorsChoice::Different);
    g_SettingsOverrides.FramesPerSystem = 2;
    Start(256, 120, UnequalPair);
    ASSERT_EQ(MonitorSystemCount(), 2u);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    auto statusOf = [](std::size_t k) {
        std::string status;
        WithMonitorSystem(k, [&] { status = StatusText; });
        return status;
    };
    EXPECT_EQ(statusOf(0), "Local File: " + m_folder.Path() + "/sun.zlm");
    EXPECT_EQ(statusOf(1), "Local File: " + m_folder.Path() + "/tiny.zlm");
    // Their status lines differ on the screen.
    const SPicture frame = SPicture::Read(256, 120);
    const SPicture first = frame.Part({0, 108, 96, 120}), second = frame.Part({160, 84, 256, 96});
    EXPECT_GT(second.CountNot({0, 0, 96, 12}, 0), 20);
    EXPECT_FALSE(first.Rgba == second.Rgba);
    // One step a tick for each, however many monitors.
    EXPECT_EQ(g_Document->Engine.StepCount, 1);
    WithMonitorSystem(1, [] { EXPECT_EQ(g_Document->Engine.StepCount, 1); });

    // After their frames each takes up the system past the other's: three
    // files, positions 1 and 2 go on to 3 and (round again) 1.
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    EXPECT_EQ(statusOf(0), "Local File: " + m_folder.Path() + "/wide.zlm");
    EXPECT_EQ(statusOf(1), "Local File: " + m_folder.Path() + "/sun.zlm");

    // One monitor left: its system alone.
    m_surface->Monitors = {{0, 0, 256, 120}};
    ScreenSaverProc(*m_surface, ESaverMessage::DisplayChange);
    EXPECT_EQ(MonitorSystemCount(), 1u);
}

// With the archive, monitor k shows the day k back.
TEST_F(Viewports, DifferentMonitorsOfTheArchiveShowOneDayBackEach)
{
    g_SettingsOverrides.Folder.reset();
    g_SettingsOverrides.ArchiveServer = "http://127.0.0.1:9";
    g_SettingsOverrides.Choices[0] = static_cast<int>(EMonitorsChoice::Different);
    Start(300, 80, {{0, 0, 100, 80}, {100, 0, 200, 80}, {200, 0, 300, 80}});
    ASSERT_EQ(MonitorSystemCount(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        WithMonitorSystem(k, [k] { EXPECT_EQ(SystemIndex, static_cast<std::int32_t>(k + 1)); });
}

TEST_F(Viewports, AHiddenStatusLineLeavesAPictureWithoutOverlays)
{
    g_SettingsOverrides.Choices[2] = static_cast<int>(EStatusChoice::Hidden);
    Start(256, 96, {{0, 0, 128, 96}, {128, 0, 256, 96}});
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture frame = SPicture::Read(256, 96);
    for (const int left : {0, 128}) {
        double cx = 0, cy = 0;
        ASSERT_TRUE(frame.Part({left, 0, left + 128, 96}).SunCentre(cx, cy));
        EXPECT_EQ(frame.CountNot({left, 66, left + 128, 96}, 0), 0) << left;  // no step count, no status text
    }
}

}  // namespace

namespace {

// A host with a surface per monitor (Wayland's outputs) draws each surface's
// part of the layout into that surface's own buffer: with "span" the two
// parts put together are the one picture a single window shows, and with
// "main" the second part is black.
TEST_F(Viewports, EverySurfaceShowsItsPartOfTheLayout)
{
    g_SettingsOverrides.Choices[0] = static_cast<int>(EMonitorsChoice::Span);
    const std::vector<SViewportRect> parts = {{0, 0, 128, 120}, {128, 0, 256, 120}};
    Start(256, 120, parts);
    ScreenSaverProc(*m_surface, ESaverMessage::Timer);
    const SPicture whole = SPicture::Read(256, 120);
    const SViewportRect buffer{0, 0, 128, 120};  // the left of the surface stands for a surface of its own
    for (const SViewportRect& part : parts) {
        DrawSurfacePart(ViewportLayout, part, buffer);
        const SPicture drawn = SPicture::Read(256, 120).Part(buffer);
        EXPECT_GT(drawn.CountNot(buffer, 0), 100) << part;
        EXPECT_EQ(drawn.CountDifferent(whole.Part(part)), 0) << part;
    }
    g_Settings->Monitors = EMonitorsChoice::Main;
    DrawSurfacePart(ViewportLayout, parts[1], buffer);
    EXPECT_EQ(SPicture::Read(256, 120).Part(buffer).CountNot(buffer, 0), 0);
    DrawSurfacePart(ViewportLayout, parts[0], buffer);
    double cx = 0, cy = 0;
    ASSERT_TRUE(SPicture::Read(256, 120).Part(buffer).SunCentre(cx, cy));
    EXPECT_NEAR(cx, 63.5, 1.0);
}

}  // namespace
