// The window procedure and the per-tick frame driver.
#include "saver/frame_driver.h"

#include <chrono>
#include <climits>
#include <cmath>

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

void TakeUpNextSystem()
{
    if (!g_Document || !g_Settings) return;
    CSaverDocument& doc = *g_Document;
    LoadNextSystem();
    doc.Renderer.TakeUpSystem();
    doc.SimulationSettings.MaxSimulationSteps =
        TruncatedSteps(g_Settings->NumStepsPerFile, doc.SimulationSettings.AnimationSpeed);
    doc.Engine.TakeUpSystem();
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
void UpdateViewports(CSaverWindow& window)
{
    const SViewportRect client = window.GetClientRect();
    ViewportLayout = MakeViewportLayout(client, window.GetMonitorRects());
    if (g_Document) g_Document->Renderer.SetViewportRect(client);
}

}  // namespace

void AdvanceTick()
{
    if (!g_Document || !g_Settings) return;
    if (g_Document->Engine.StepCount == 0) TakeUpNextSystem();
    RunEngineIterations();
}

namespace {

void DrawCurrentFrame()
{
    CSaverDocument& doc = *g_Document;
    doc.Renderer.RenderFrame(CVector3D(doc.ViewControls.ViewPosition), std::string(StatusText));
}

}  // namespace

void DrawFrame(const SViewportRect& viewport)
{
    if (!g_Document || !g_Settings) return;
    g_Document->Renderer.SetViewportRect(viewport);
    DrawCurrentFrame();
}

void DrawViewports(const SViewportLayout& layout)
{
    if (!g_Document) return;
    CSaverDocument& doc = *g_Document;
    CSceneRenderer& renderer = doc.Renderer;
    const CVector3D view(doc.ViewControls.ViewPosition);
    const std::string status(StatusText);
    if (layout.Viewports.empty()) {
        renderer.RenderFrame(view, status);
        return;
    }
    if (layout.Viewports.size() == 1 && layout.Viewports.front() == layout.Surface) {
        renderer.SetViewportRect(layout.Surface);
        renderer.RenderFrame(view, status);
        return;
    }
    // One clear of the whole surface: to the frames' background when the
    // viewports tile it, else to black for the gaps. A viewport that no other
    // overlaps is then not cleared again, unless its background is white
    // and the surface black.
    const bool white = doc.EnvironmentSettings.ReverseBackground;
    const bool tiled = !layout.HasGaps && !layout.Overlapping;
    CSceneRenderer::ClearSurface(layout.Surface, tiled && white);
    const bool cleared = !layout.Overlapping && (tiled || !white);
    for (const SViewportRect& viewport : layout.Viewports) {
        renderer.SetViewportRect(viewport, layout.Surface, cleared);
        renderer.RenderFrame(view, status);
    }
    // Between frames the renderer's viewport is the whole surface again.
    renderer.SetViewportRect(layout.Surface);
}

void CountFrame()
{
    if (!g_Document || !g_Settings) return;
    CSaverDocument& doc = *g_Document;
    FramesShown = FramesShown + 1;
    if (FramesShown >= g_Settings->NumStepsPerFile) {
        doc.Engine.StepCount = 0;
        doc.Planets.CollisionCount = 0;
        SystemIndex = SystemIndex == INT32_MAX ? 1 : SystemIndex + 1;
        FramesShown = 0;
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
        window.CreateRenderingContext();
        ViewportLayout = MakeViewportLayout(rect, monitors);
        if (g_Document) g_Document->Renderer.SetViewportRect(rect);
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
        g_TimerRunning = false;
        ReleaseGlobals();
        window.DeleteRenderingContext();
        ViewportLayout = {};
        FramePacing = {};
        return 0;
    }
    return 0;
}
