// The page's player: the system the page holds, run by the engine on the
// saver's 15 ms tick as the browser's clock keeps it, drawn by the renderer
// through the OpenGL layer on every animation frame the browser offers.
// The page's script calls the exported functions below.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/simulation_engine.h"
#include "files/line_source.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "platform/web/baked_glyphs.h"
#include "platform/web/web_gl_context.h"
#include "render/scene_renderer.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"

namespace {

constexpr double TickMilliseconds = TimerMilliseconds;
// At most this many ticks are caught up in one animation frame (a tab
// that comes back after a while does not run minutes of steps at once).
constexpr int MaxTicksPerFrame = 8;
constexpr double StepBudgetMilliseconds = 250.0;
// The deepest step a page link can ask for.
constexpr long long MaxLinkSteps = 10000000;

struct SPlayer {
    CSystemDocument document;
    CSimulationEngine engine{document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets};
    CSceneRenderer renderer{document, engine};
    std::string status;
    bool loaded = false;
    bool paused = false;
    double lastTick = 0.0;
    long long frames = 0;
    int width = 0, height = 0;
};

std::unique_ptr<SPlayer> g_player;
std::string g_systemText;

void Step(SPlayer& p)
{
    p.engine.Step(p.document.SimulationSettings.Timestep);
    p.renderer.UpdateReferenceFrame(false);
}

// One tick: AnimationSpeed steps rounded up, within the tick's budget.
void Tick(SPlayer& p)
{
    const int steps = PlayerStepsPerTick(p.document.SimulationSettings.AnimationSpeed);
    const double start = emscripten_get_now();
    for (int i = 0; i < steps; ++i) {
        Step(p);
        if (emscripten_get_now() - start > StepBudgetMilliseconds) break;
    }
}

void Draw(SPlayer& p)
{
    p.renderer.SetViewportRect({0, 0, p.width, p.height});
    p.renderer.RenderFrame(p.document.ViewControls.ViewPosition, p.status);
    glFinish();
    ++p.frames;
}

// Reads the system; on failure the player shows why in its status line and
// runs nothing.
void TakeUp(SPlayer& p)
{
    CSystemSerializer serializer(p.document);
    CStringLineSource source(g_systemText);
    try {
        serializer.ReadSystem(source);
        p.loaded = true;
    } catch (const std::exception& failure) {
        p.status = std::string("This system cannot be played: ") + failure.what();
        p.loaded = false;
        return;
    }
    p.renderer.TakeUpSystem();
    p.document.SimulationSettings.MaxSimulationSteps = SystemStepTotal(DefaultFramesPerSystem, p.document.SimulationSettings.AnimationSpeed);
    p.engine.TakeUpSystem();
}

EM_BOOL OnAnimationFrame(double now, void*)
{
    SPlayer& p = *g_player;
    if (!p.paused && p.loaded) {
        int ticks = 0;
        while (now - p.lastTick >= TickMilliseconds && ticks < MaxTicksPerFrame) {
            Tick(p);
            p.lastTick += TickMilliseconds;
            ++ticks;
        }
        if (now - p.lastTick >= TickMilliseconds) p.lastTick = now;  // fell behind: start the clock again
    }
    Draw(p);
    return EM_TRUE;
}

}  // namespace

extern "C" {

// The system's text, before zelmora_start.
EMSCRIPTEN_KEEPALIVE char* zelmora_system_buffer(int bytes)
{
    g_systemText.assign(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    return g_systemText.data();
}

// Starts the player on a canvas of width x height pixels at the page's
// scale; steps >= 0 shows the frame after that many steps, paused.
// Returns 0, or 1 when there is no WebGL 2 (the page says so).
EMSCRIPTEN_KEEPALIVE int zelmora_start(int width, int height, double scale, double steps)
{
    std::string error;
    if (!CreateWebGlContext(error)) return 1;
    const bool restart = g_player != nullptr;
    g_player = std::make_unique<SPlayer>();
    SPlayer& p = *g_player;
    p.width = std::max(width, 1);
    p.height = std::max(height, 1);
    p.renderer.Environment.SetGlyphRasteriser(BakedGlyphRasteriser());
    p.renderer.SetViewportRect({0, 0, p.width, p.height});
    p.renderer.SetPixelScale(scale);
    TakeUp(p);
    if (steps >= 0) {
        const long long n = static_cast<long long>(std::min(steps, static_cast<double>(MaxLinkSteps)));
        if (steps > static_cast<double>(MaxLinkSteps) && p.loaded)
            p.status = "Step " + std::to_string(static_cast<long long>(std::min(steps, 1e15))) +
                       " is further than a page goes: this is step " + std::to_string(MaxLinkSteps);
        const double start = emscripten_get_now();
        for (long long i = 0; i < n && p.loaded; ++i) {
            Step(p);
            // A link to a step far beyond what a page can reach in a while
            // stops where it got to, and says so.
            if ((i & 255) == 255 && emscripten_get_now() - start > 20000.0) {
                p.status = "Stopped at step " + std::to_string(i + 1) + " of the " + std::to_string(n) + " asked";
                break;
            }
        }
        p.paused = true;
        Draw(p);
    }
    p.lastTick = emscripten_get_now();
    if (!restart) emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
    return 0;
}

EMSCRIPTEN_KEEPALIVE void zelmora_resize(int width, int height)
{
    if (!g_player) return;
    g_player->width = std::max(width, 1);
    g_player->height = std::max(height, 1);
}

EMSCRIPTEN_KEEPALIVE void zelmora_pause(int paused)
{
    if (!g_player) return;
    g_player->paused = paused != 0;
    g_player->lastTick = emscripten_get_now();
}

// What the status line says beyond the step counts ("" when nothing).
EMSCRIPTEN_KEEPALIVE const char* zelmora_status() { return g_player ? g_player->status.c_str() : ""; }

EMSCRIPTEN_KEEPALIVE double zelmora_frames() { return g_player ? static_cast<double>(g_player->frames) : 0.0; }

}  // extern "C"
