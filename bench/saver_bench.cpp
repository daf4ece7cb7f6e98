// Cost of one saver tick (engine iterations, frame, swap) on the headless
// Mesa context, for a running system and for a tick that takes up the next
// system from a folder. The saver has 15 ms per tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

namespace {

class CHeadless : public CSaverWindow {
public:
    std::unique_ptr<CEglContext> Context;
    int Width = 800, Height = 600;
    std::vector<SViewportRect> Monitors;
    SViewportRect GetClientRect() override { return {0, 0, Width, Height}; }
    std::vector<SViewportRect> GetMonitorRects() override { return Monitors; }
    void CreateRenderingContext() override
    {
        std::string error;
        Context = CEglContext::CreateHeadless(Width, Height, error);
        if (Context) Context->MakeCurrent();
    }
    void DeleteRenderingContext() override { Context.reset(); }
    void SetTimer(int) override {}
    void KillTimer() override {}
    void SwapBuffers() override { Context->SwapBuffers(); }
};

// frames: frames per system (1: every tick takes up the next system);
// monitors: that many 1920x1080 monitors side by side (0: an 800x600 window).
void RunTicks(benchmark::State& state, std::int32_t frames, const char* folder, int monitors = 0,
              const char* monitorsSetting = "each")
{
    TuneAllocatorForRendering();
    setenv("ZELMORA_SETTINGS_FILE", "/nonexistent/zelmora-bench-settings", 1);
    CreateGlobals();
    SystemIndex = 1;
    FramesShown = 0;
    g_SettingsOverrides = {};
    g_SettingsOverrides.Folder = std::string(ZELMORA_SOURCE_DIR) + "/systems/" + folder;
    const std::string file = folder;
    if (file.size() > 4 && file.substr(file.size() - 4) == ".zlm") {
        // One system alone: a folder of its own.
        char made[] = "/tmp/zelmora-bench-XXXXXX";
        if (!mkdtemp(made)) return state.SkipWithError("no temporary folder");
        std::filesystem::copy_file(*g_SettingsOverrides.Folder, std::string(made) + "/" + file);
        g_SettingsOverrides.Folder = made;
    }
    g_SettingsOverrides.FramesPerSystem = frames;
    TakeChoiceOverride("--monitors", monitorsSetting, g_SettingsOverrides);
    CHeadless window;
    if (monitors > 0) {
        window.Width = 1920 * monitors;
        window.Height = 1080;
        for (int i = 0; i < monitors; ++i) window.Monitors.push_back({1920 * i, 0, 1920 * (i + 1), 1080});
    }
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

// A running system (galaxies) on one, two or three 1920x1080 monitors, each
// framing the whole system: monitors of one size draw once and copy. The
// processor time of the whole process counts (llvmpipe draws in threads of
// its own); "different" draws a system on each, for comparison.
void BM_TickOnMonitors(benchmark::State& state)
{
    RunTicks(state, 1000000000, "galaxies.zlm", static_cast<int>(state.range(0)));
}
BENCHMARK(BM_TickOnMonitors)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
void BM_TickOnMonitorsEachDrawn(benchmark::State& state)
{
    RunTicks(state, 1000000000, "galaxies.zlm", static_cast<int>(state.range(0)), "different");
}
BENCHMARK(BM_TickOnMonitorsEachDrawn)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
