// The window procedure and the per-tick frame driver.
#include "saver/frame_driver.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <optional>

#include "render/picture_copy.h"
#include "saver/monitor_systems.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/power_source.h"
#include "saver/system_source.h"

std::int32_t SystemStepTotal(std::int32_t framesPerSystem, double animationSpeed)
{
    const double product = static_cast<double>(framesPerSystem) * animationSpeed;
    if (std::isnan(product)) return 0;
    if (product >= 2147483647.0) return INT32_MAX;
    if (product <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(product);
}

int PlayerStepsPerTick(double animationSpeed)
{
    return animationSpeed > 0.0
               ? static_cast<int>(std::min(std::ceil(animationSpeed), static_cast<double>(MaxPlayerStepsPerTick)))
               : 0;
}

bool TakeUpNextSystem()
{
    if (!g_Document || !g_Settings) return true;
    CSaverDocument& doc = *g_Document;
    // While the next system's archive file is on its way the running system
    // goes on, its ticks not counted, and each tick looks whether it has come.
    if (TryLoadNextSystem() == ELoadState::Downloading) return false;
    doc.Renderer.TakeUpSystem();
    doc.SimulationSettings.MaxSimulationSteps =
        SystemStepTotal(g_Settings->NumStepsPerFile, doc.SimulationSettings.AnimationSpeed);
    doc.Engine.TakeUpSystem();
    return true;
}

namespace {

void RunEngineIterations()
{
    CSaverDocument& doc = *g_Document;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(EngineTimeBudgetSeconds));
    std::int64_t iterations = 0;
    // The speed is read anew before each comparison, as a double counter.
    for (double n = 0.0; n < doc.SimulationSettings.AnimationSpeed; n += 1.0) {
        if (iterations == MaxEngineIterationsPerTick || (iterations > 0 && Clock::now() >= deadline)) break;
        doc.Engine.Step(doc.SimulationSettings.Timestep);
        doc.Renderer.UpdateReferenceFrame(false);
        ++iterations;
    }
}

}  // namespace

SViewportLayout ViewportLayout;
CFramePacing FramePacing;

void FollowPowerSource() { FramePacing.SetOnBattery(CurrentPowerSource() == EPowerSource::Battery); }

namespace {

EMonitorsChoice MonitorsSetting() { return g_Settings ? g_Settings->Monitors : EMonitorsChoice::Each; }

// A system of its own for each monitor that the Monitors setting gives one.
void UpdateMonitorSystems()
{
    SetMonitorSystemCount(SystemsOfPlan(PlanViewportDraws(ViewportLayout, MonitorsSetting())));
}

bool g_TimerRunning = false;  // the window's timer, as the frame driver last set it

// The timer runs exactly while the picture can be seen.
void FollowView(CSaverWindow& window)
{
    const bool wanted = FramePacing.CanBeSeen();
    if (wanted == g_TimerRunning) return;
    if (wanted) window.SetTimer(TimerMilliseconds);
    else window.KillTimer();
    g_TimerRunning = wanted;
}

// A new layout from the window: its client rectangle and its monitors. The
// renderer keeps the whole client area as its viewport between frames.
// Each viewport is drawn at the scale of its monitor.
void UpdateViewports(CSaverWindow& window)
{
    const SViewportRect client = window.GetClientRect();
    ViewportLayout = MakeViewportLayout(client, window.GetMonitorRects());
    AssignViewportScales(ViewportLayout, [&window](const SViewportRect& r) { return window.GetScaleAt(r); });
    if (g_Document) g_Document->Renderer.SetViewportRect(client);
    UpdateMonitorSystems();
}

}  // namespace

void AdvanceTick()
{
    if (!g_Document || !g_Settings) return;
    for (std::size_t k = 0; k < MonitorSystemCount(); ++k) {
        WithMonitorSystem(k, [] {
            if (g_PendingDownload || g_Document->Engine.StepCount == 0) TakeUpNextSystem();
            RunEngineIterations();
        });
    }
}

namespace {

void DrawCurrentFrame()
{
    CSaverDocument& doc = *g_Document;
    doc.Renderer.RenderFrame(CVector3D(doc.ViewControls.ViewPosition), std::string(StatusText));
}

}  // namespace

namespace {

bool IsEmptyRect(const SViewportRect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Meet(const SViewportRect& a, const SViewportRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Draws system k (when there is one, else the saver's own) into rect of the
// surface at the scale. clearedWhite: the surface was cleared as a whole,
// white or black, and nothing else overlaps rect, so a frame of that
// background need not clear it again. Between frames the renderer's
// viewport is the whole surface again.
void DrawSystemAt(std::size_t k, const SViewportRect& rect, const SViewportRect& surface,
                  std::optional<bool> clearedWhite, double scale)
{
    WithMonitorSystem(k < MonitorSystemCount() ? k : 0, [&] {
        CSceneRenderer& renderer = g_Document->Renderer;
        const bool cleared = clearedWhite && *clearedWhite == g_Document->EnvironmentSettings.ReverseBackground;
        renderer.SetViewportRect(rect, surface, cleared);
        renderer.SetPixelScale(scale);
        DrawCurrentFrame();
        renderer.SetViewportRect(surface);
    });
}

// The layout's rectangle r in the pixels of a buffer that shows the layout's
// part `part` (whose sides are not 0).
SViewportRect OnBuffer(const SViewportRect& r, const SViewportRect& part, const SViewportRect& buffer)
{
    const auto map = [](std::int32_t v, std::int32_t from, std::int32_t fromSize, std::int32_t to, std::int32_t toSize) {
        const double mapped = std::round(static_cast<double>(v - from) * toSize / fromSize) + to;
        return static_cast<std::int32_t>(std::clamp(mapped, -2147483647.0, 2147483647.0));
    };
    const std::int32_t pw = part.right - part.left, ph = part.bottom - part.top;
    const std::int32_t bw = buffer.right - buffer.left, bh = buffer.bottom - buffer.top;
    return {map(r.left, part.left, pw, buffer.left, bw), map(r.top, part.top, ph, buffer.top, bh),
            map(r.right, part.left, pw, buffer.left, bw), map(r.bottom, part.top, ph, buffer.top, bh)};
}

}  // namespace

void DrawSurfacePart(const SViewportLayout& layout, const SViewportRect& part, const SViewportRect& buffer,
                     double scale)
{
    if (!g_Document || !g_Settings || IsEmptyRect(part) || IsEmptyRect(buffer)) return;
    // What the plan puts on the part: a copy is drawn again (its picture is
    // in another surface's buffer).
    const std::vector<SViewportDraw> plan = PlanViewportDraws(layout, MonitorsSetting());
    struct SShown {
        SViewportRect Rect;
        std::size_t System;
    };
    std::vector<SShown> shown;
    for (const SViewportDraw& draw : plan) {
        if (!Meet(draw.Viewport, part)) continue;
        const std::size_t system = draw.CopyOf >= 0 ? plan[static_cast<std::size_t>(draw.CopyOf)].System : draw.System;
        shown.push_back({OnBuffer(draw.Viewport, part, buffer), system});
    }
    // Black where no picture falls (a monitor left black, a gap).
    const SViewportRect& first = shown.empty() ? buffer : shown.front().Rect;
    const bool covered = shown.size() == 1 && first.left <= buffer.left && first.top <= buffer.top &&
                         first.right >= buffer.right && first.bottom >= buffer.bottom;
    if (!covered) CSceneRenderer::ClearSurface(buffer);
    for (const SShown& s : shown) DrawSystemAt(s.System, s.Rect, buffer, std::nullopt, scale);
}

bool PartShowsPicture(const SViewportLayout& layout, const SViewportRect& part)
{
    for (const SViewportDraw& draw : PlanViewportDraws(layout, MonitorsSetting()))
        if (Meet(draw.Viewport, part)) return true;
    return false;
}

void DrawViewports(const SViewportLayout& layout)
{
    if (!g_Document) return;
    if (layout.Viewports.empty()) {
        DrawCurrentFrame();
        return;
    }
    const std::vector<SViewportDraw> plan = PlanViewportDraws(layout, MonitorsSetting());
    if (plan.size() == 1 && plan.front().Viewport == layout.Surface) {
        g_Document->Renderer.SetViewportRect(layout.Surface);
        g_Document->Renderer.SetPixelScale(plan.front().Scale);
        DrawCurrentFrame();
        return;
    }
    // One clear of the whole surface: to the frames' background when the
    // viewports tile it, else to black for the gaps (and the monitors left
    // black). A viewport that no other overlaps is then not cleared again,
    // unless its background is white and the surface black.
    const bool white = g_Document->EnvironmentSettings.ReverseBackground;
    const bool tiled = !layout.HasGaps && !layout.Overlapping && plan.size() == layout.Viewports.size();
    CSceneRenderer::ClearSurface(layout.Surface, tiled && white);
    const bool cleared = !layout.Overlapping && (tiled || !white);
    for (const SViewportDraw& draw : plan) {
        if (draw.CopyOf >= 0) {
            // The same picture at the same size: copied, not drawn again.
            CopyPicture(plan[static_cast<std::size_t>(draw.CopyOf)].Viewport, draw.Viewport, layout.Surface);
            continue;
        }
        DrawSystemAt(draw.System, draw.Viewport, layout.Surface, cleared ? std::optional<bool>(white) : std::nullopt,
                     draw.Scale);
    }
}

void CountFrame()
{
    if (!g_Document || !g_Settings) return;
    const std::size_t systems = MonitorSystemCount();
    for (std::size_t k = 0; k < systems; ++k) {
        WithMonitorSystem(k, [systems] {
            if (g_PendingDownload) return;
            CSaverDocument& doc = *g_Document;
            FramesShown = FramesShown + 1;
            if (FramesShown >= g_Settings->NumStepsPerFile) {
                doc.Engine.StepCount = 0;
                doc.Planets.CollisionCount = 0;
                // Alone, one position on (the source starts again after the
                // last); beside other monitors' systems, past theirs.
                if (systems == 1) SystemIndex = SystemIndex == INT32_MAX ? 1 : SystemIndex + 1;
                else SystemIndex = NextPosition(SystemIndex, static_cast<std::int32_t>(systems));
                FramesShown = 0;
            }
        });
    }
}

STickPlan PlanTick() { return FramePacing.NextTick(); }

void RunFrame(CBufferSurface& surface)
{
    if (!g_Document || !g_Settings) return;
    const STickPlan plan = PlanTick();
    if (!plan.Step) return;
    AdvanceTick();
    if (plan.Draw) {
        DrawViewports(ViewportLayout);
        surface.SwapBuffers();
    }
    if (plan.Count) CountFrame();
}

long ScreenSaverProc(CSaverWindow& window, ESaverMessage message)
{
    switch (message) {
    case ESaverMessage::Create: {
        const SViewportRect rect = window.GetClientRect();
        const std::vector<SViewportRect> monitors = window.GetMonitorRects();
        LoadSaverSettings();
        ApplySettingsOverrides();
        StartPlayOrder();
        if (g_Document && g_Settings) g_Document->Renderer.DrawStatus = g_Settings->StatusLine == EStatusChoice::Shown;
        window.CreateRenderingContext();
        ViewportLayout = MakeViewportLayout(rect, monitors);
        AssignViewportScales(ViewportLayout, [&window](const SViewportRect& r) { return window.GetScaleAt(r); });
        if (g_Document) g_Document->Renderer.SetViewportRect(rect);
        UpdateMonitorSystems();
        if (g_Settings) FramePacing.SetBatteryFrameRate(g_Settings->BatteryFrameRate);
        FollowPowerSource();
        g_TimerRunning = false;
        FollowView(window);
        return 0;
    }
    case ESaverMessage::Timer:
        RunFrame(window);
        return 0;
    case ESaverMessage::Size:
    case ESaverMessage::DisplayChange:
        // A window that changes size keeps a whole picture on every monitor.
        UpdateViewports(window);
        return 0;
    case ESaverMessage::ViewChange:
        FollowView(window);
        return 0;
    case ESaverMessage::Destroy:
        window.KillTimer();
        ReleaseMonitorSystems();
        g_TimerRunning = false;
        ReleaseGlobals();
        window.DeleteRenderingContext();
        ViewportLayout = {};
        FramePacing = {};
        return 0;
    }
    return 0;
}
