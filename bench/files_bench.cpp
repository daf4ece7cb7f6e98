// Speed of the system file reader and writer on a system of N planets as the
// writer lays it out (every key of every section). Counter "bytes/s": bytes of
// system file read or written per second.
//
//   build/bench/files_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <sstream>

#include "files/system_serializer.h"
#include "model/system_document.h"

namespace {

// Fills a document with planets and returns the text the serializer writes for it, so both
// benchmarks work on the writer's own output. The values depend only on the index: planet 4 has
// mass 1.004, position (6, -1, 3.75) and velocity (0.125, 0.04, -2.5).
std::string WrittenSystem(int planets)
{
    CSystemDocument document;
    document.EnvironmentSettings.AddDefaultSolarPlanes();
    for (int i = 0; i < planets; ++i) {
        CPlanet planet;
        planet.Name = "Planet number " + std::to_string(i);
        planet.Mass = 1.0 + i * 0.001;
        planet.SetPosition(CVector3D(i * 1.5, -i * 0.25, 3.75));
        planet.Velocity = CVector3D(0.125, i * 0.01, -2.5);
        document.Planets.Add(planet);
    }
    std::ostringstream out;
    CSystemSerializer(document).WriteSystem(out);
    return out.str();
}

void BM_ReadSystem(benchmark::State& state)
{
    const std::string text = WrittenSystem(static_cast<int>(state.range(0)));
    CSystemDocument document;
    CSystemSerializer serializer(document);
    for (auto _ : state) {
        // Each pass needs a source that starts at the beginning of the text, so its construction
        // falls inside the timed loop.
        CStringLineSource source(text);
        serializer.ReadSystem(source);
        benchmark::DoNotOptimize(document.Planets.GetSize());
    }
    // kIsRate divides the total by the measured time: 2000 bytes read 500 times in 0.5 s give
    // 2,000,000 bytes/s.
    state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadSystem)->Arg(10)->Arg(1000);

void BM_WriteSystem(benchmark::State& state)
{
    const std::string text = WrittenSystem(static_cast<int>(state.range(0)));
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CStringLineSource source(text);
    // The document is filled by reading the text back, before the loop, so this parse is not
    // timed.
    serializer.ReadSystem(source);
    for (auto _ : state) {
        std::ostringstream out;
        serializer.WriteSystem(out);
        // str() copies the buffer, and that copy is part of the measured time.
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteSystem)->Arg(10)->Arg(1000);

}  // namespace
