// Frame times of every bundled gallery system at 1920x1080, headless on Mesa:
// each system is taken up as the saver takes it up, run for a few hundred
// steps so its trails exist, then drawn frame after frame while it moves on
// by its own AnimationSpeed. The median frame time is the counter median_ms
// (the saver's tick is 15 ms). ZELMORA_GALLERY names another folder of
// systems to time instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int WarmUpSteps = 600;

void BM_GallerySystem(benchmark::State& state, const std::string& path)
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
    if (!ReadSystemFile(serializer, path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer.TakeUpSystem();
    engine.TakeUpSystem();

    auto step = [&] {
        engine.Step(document.SimulationSettings.Timestep);
        renderer.UpdateReferenceFrame(false);
    };
    for (int i = 0; i < WarmUpSteps; ++i) step();
    const std::string status = "Local File: " + path;
    renderer.RenderFrame(document.ViewControls.ViewPosition, status);  // builds stars and fonts

    const int stepsPerFrame = static_cast<int>(std::clamp(std::ceil(document.SimulationSettings.AnimationSpeed), 0.0, 100.0));
    std::vector<double> frameMs;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < stepsPerFrame; ++i) step();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        renderer.RenderFrame(document.ViewControls.ViewPosition, status);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
}

const bool Registered = [] {
    TuneAllocatorForRendering();
    std::vector<std::filesystem::path> systems;
    const char* folder = std::getenv("ZELMORA_GALLERY");
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder != nullptr ? folder : ZELMORA_SOURCE_DIR "/systems", error))
        if (entry.path().extension() == ".zlm") systems.push_back(entry.path());
    std::sort(systems.begin(), systems.end());
    for (const auto& path : systems) {
        benchmark::RegisterBenchmark(("Gallery/" + path.stem().string()).c_str(), BM_GallerySystem, path.string())
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    return true;
}();

}  // namespace
