// The window procedure and the per-tick frame driver.
#include "saver/frame_driver.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "render/picture_copy.h"
#include "saver/monitor_systems.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/power_source.h"
#include "saver/system_source.h"

namespace {

// NumStepsPerFile x AnimationSpeed in double precision, truncated toward zero
// and held to the 32-bit range (NaN gives 0).
std::int32_t TruncatedSteps(std::int32_t frames, double speed)
{
    const double product = static_cast<double>(frames) * speed;
    if (std::isnan(product)) return 0;
    if (product >= 2147483647.0) return INT32_MAX;
    if (product <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(product);
}

}  // namespace

bool TakeUpNextSystem()
{
    if (!g_Document || !g_Settings) return true;
    CSaverDocument& doc = *g_Document;
    // While the next system's archive file is on its way the running system
    // goes on, its ticks not counted, and each tick looks whether it has come.
    if (TryLoadNextSystem() == ELoadState::Downloading) return false;
    doc.Renderer.TakeUpSystem();
    doc.SimulationSettings.MaxSimulationSteps =
        TruncatedSteps(g_Settings->NumStepsPerFile, doc.SimulationSettings.AnimationSpeed);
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

void DrawFrame(const SViewportRect& viewport, double scale)
{
    if (!g_Document || !g_Settings) return;
    g_Document->Renderer.SetViewportRect(viewport);
    g_Document->Renderer.SetPixelScale(scale);
    DrawCurrentFrame();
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
        WithMonitorSystem(draw.System < MonitorSystemCount() ? draw.System : 0, [&] {
            CSceneRenderer& renderer = g_Document->Renderer;
            const bool ownWhite = g_Document->EnvironmentSettings.ReverseBackground;
            renderer.SetViewportRect(draw.Viewport, layout.Surface, cleared && ownWhite == white);
            renderer.SetPixelScale(draw.Scale);
            DrawCurrentFrame();
            // Between frames the renderer's viewport is the whole surface again.
            renderer.SetViewportRect(layout.Surface);
        });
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
