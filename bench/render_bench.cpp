// Frame times of the scene renderer, headless on Mesa: the default scene,
// 10 ringed planets with 500-point trails, 100 planets with trails and 1000
// planets drawn as points, at 1920x1080 and 1024x768. Each scene with
// spheres also runs with the sphere detail rule off (detail:0), for comparison.
//
// The median frame time is reported as the counter median_ms, the processor
// time per frame of all the process's threads as cpu_ms. Set
// ZELMORA_BENCH_DEFAULT_MALLOC=1 to measure with glibc's default allocator
// settings instead of those the saver uses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/orbiting_planets.h"
#include "engine/simulation_engine.h"
#include "model/system_document.h"
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "render/scene_renderer.h"

namespace {

const bool AllocatorTuned = [] {
    if (std::getenv("ZELMORA_BENCH_DEFAULT_MALLOC") == nullptr) TuneAllocatorForRendering();
    return true;
}();

enum EScene { DefaultScene, TenRingedPlanets, HundredPlanets, ThousandPoints };

void BM_Frame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto scene = static_cast<EScene>(state.range(2));
    const bool detail = state.range(3) != 0;

    std::string error;
    const std::unique_ptr<CEglContext> context = CEglContext::CreateHeadless(width, height, error);
    if (!context || !context->MakeCurrent()) {
        state.SkipWithError(("no headless OpenGL: " + error).c_str());
        return;
    }
    {
        CSystemDocument document;
        document.EnvironmentSettings.AddDefaultSolarPlanes();
        CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                                 document.TestParticleSets);
        CSceneRenderer renderer(document, engine);
        renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
        renderer.SetViewportRect({0, 0, width, height});
        renderer.SetSphereDetail(detail);
        switch (scene) {
        case DefaultScene: break;
        case TenRingedPlanets: AddOrbitingPlanets(document, 10, true, false, 500); break;
        case HundredPlanets: AddOrbitingPlanets(document, 100, false, false, 500); break;
        case ThousandPoints: AddOrbitingPlanets(document, 1000, false, true, 0); break;
        }
        const std::string status = "Loading gallery/binary-star.zlm";
        renderer.RenderFrame(document.ViewControls.ViewPosition, status);  // builds stars, fonts, lists

        std::vector<double> frameMs;
        const std::clock_t cpuStart = std::clock();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            renderer.RenderFrame(document.ViewControls.ViewPosition, status);
            const auto end = std::chrono::steady_clock::now();
            frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        const double cpuMs = (std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
        std::sort(frameMs.begin(), frameMs.end());
        state.counters["median_ms"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
        // Processor time of every thread of the process (llvmpipe rasterises
        // on several), per frame: what a frame costs the machine, and a
        // steadier figure than wall time while other work shares the cores.
        state.counters["cpu_ms"] = frameMs.empty() ? 0.0 : cpuMs / static_cast<double>(frameMs.size());
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int scene : {DefaultScene, TenRingedPlanets, HundredPlanets, ThousandPoints}) {
        for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}}) {
            for (int detail : {1, 0}) {
                if (scene == DefaultScene && detail == 0) continue;  // no spheres
                b->Args({w, h, scene, detail});
            }
        }
    }
    b->ArgNames({"w", "h", "scene", "detail"});
    b->Unit(benchmark::kMillisecond);
    b->MinTime(1.0);
}

}  // namespace

BENCHMARK(BM_Frame)->Apply(Sizes);
