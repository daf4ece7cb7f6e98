// Cost of one saver tick (engine iterations, frame, swap) on the headless
// Mesa context, for a running system and for a tick that takes up the next
// system from a folder. The saver has 15 ms per tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

namespace {

class CHeadless : public CSaverWindow {
public:
    std::unique_ptr<CEglContext> Context;
    SViewportRect GetClientRect() override { return {0, 0, 800, 600}; }
    void CreateRenderingContext() override
    {
        std::string error;
        Context = CEglContext::CreateHeadless(800, 600, error);
        if (Context) Context->MakeCurrent();
    }
    void DeleteRenderingContext() override { Context.reset(); }
    void SetTimer(int) override {}
    void KillTimer() override {}
    void SwapBuffers() override { Context->SwapBuffers(); }
};

// frames: frames per system (1: every tick takes up the next system).
void RunTicks(benchmark::State& state, std::int32_t frames, const char* folder)
{
    TuneAllocatorForRendering();
    setenv("ZELMORA_SETTINGS_FILE", "/nonexistent/zelmora-bench-settings", 1);
    CreateGlobals();
    SystemIndex = 1;
    FramesShown = 0;
    g_SettingsOverrides = {};
    g_SettingsOverrides.Folder = std::string(ZELMORA_SOURCE_DIR) + "/systems/" + folder;
    g_SettingsOverrides.FramesPerSystem = frames;
    CHeadless window;
    ScreenSaverProc(window, ESaverMessage::Create);
    if (!window.Context) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    ScreenSaverProc(window, ESaverMessage::Timer);  // the first system
    for (auto _ : state) ScreenSaverProc(window, ESaverMessage::Timer);
    ScreenSaverProc(window, ESaverMessage::Destroy);
}

// The whole gallery in turn: a new system every tick.
void BM_TickTakingUpASystem(benchmark::State& state) { RunTicks(state, 1, ""); }
BENCHMARK(BM_TickTakingUpASystem)->Unit(benchmark::kMillisecond);

// A running system (the first of the gallery, billiards) after its first tick.
void BM_TickOfARunningSystem(benchmark::State& state) { RunTicks(state, 1000000000, ""); }
BENCHMARK(BM_TickOfARunningSystem)->Unit(benchmark::kMillisecond);

}  // namespace
