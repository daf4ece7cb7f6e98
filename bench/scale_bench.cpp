// Processor time per frame on a 4K monitor (3840x2160) at a scale: the
// default scene and a gallery showpiece, headless on Mesa. Each system is
// taken up as the saver takes it up and run for a few hundred steps so its
// trails exist; then every iteration runs one tick's steps (not timed) and
// draws one frame. The counter cpu_ms is the median processor time of the
// whole process (Mesa's rasteriser threads included) per frame; wall_ms the
// median elapsed time.
//
// The file builds against a renderer without scales too (the scale is then
// ignored and the counter scaled is 0), so that scripts/measure-scale can
// time an older build beside this one in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/simulation_engine.h"
#include "files/system_file.h"
#include "model/system_document.h"
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "render/scene_renderer.h"

namespace {

constexpr int Width = 3840;
constexpr int Height = 2160;
constexpr int WarmUpSteps = 600;

template <typename Renderer>
auto SetScale(Renderer& renderer, double scale, int) -> decltype(renderer.SetPixelScale(scale), bool())
{
    renderer.SetPixelScale(scale);
    return true;
}
template <typename Renderer>
bool SetScale(Renderer&, double, long)
{
    return false;
}

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_Scaled(benchmark::State& state, const std::string& path, double scale)
{
    std::string error;
    const std::unique_ptr<CEglContext> context = CEglContext::CreateHeadless(Width, Height, error);
    if (!context || !context->MakeCurrent()) {
        state.SkipWithError(("no headless OpenGL: " + error).c_str());
        return;
    }
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CSceneRenderer renderer(document, engine);
    renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
    renderer.SetViewportRect({0, 0, Width, Height});
    const bool scaled = SetScale(renderer, scale, 0);
    if (!ReadSystemFile(serializer, path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer.TakeUpSystem();
    engine.TakeUpSystem();
    const auto step = [&] {
        engine.Step(document.SimulationSettings.Timestep);
        renderer.UpdateReferenceFrame(false);
    };
    for (int i = 0; i < WarmUpSteps; ++i) step();
    const std::string status = "Local File: " + path;
    renderer.RenderFrame(document.ViewControls.ViewPosition, status);  // builds stars and fonts

    const int stepsPerFrame =
        static_cast<int>(std::clamp(std::ceil(document.SimulationSettings.AnimationSpeed), 0.0, 100.0));
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < stepsPerFrame; ++i) step();
        state.ResumeTiming();
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        renderer.RenderFrame(document.ViewControls.ViewPosition, status);  // ends with glFinish
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(ProcessCpuMs() - cpuStart);
    }
    state.counters["cpu_ms"] = Median(cpu);
    state.counters["wall_ms"] = Median(wall);
    state.counters["scaled"] = scaled ? scale : 0.0;
}

const bool Registered = [] {
    TuneAllocatorForRendering();
    const struct {
        const char* Name;
        const char* Path;
    } systems[] = {
        {"default", ZELMORA_SOURCE_DIR "/bench/scenes/default.zlm"},
        {"galaxies", ZELMORA_SOURCE_DIR "/systems/galaxies.zlm"},
    };
    for (const auto& system : systems)
        for (const double scale : {1.0, 2.0})
            benchmark::RegisterBenchmark(
                ("Scale4K/" + std::string(system.Name) + "/" + std::to_string(static_cast<int>(scale))).c_str(),
                BM_Scaled, std::string(system.Path), scale)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
    return true;
}();

}  // namespace
