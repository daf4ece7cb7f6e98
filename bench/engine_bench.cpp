// Speed of the engine step: N massive planets in a ball, default settings
// (collisions off, so the pair loop also runs the overlap test; true radii), with the
// distance exponent 2 (one square root and one division per pair) and a
// general exponent (a power per pair). Counter "pairs/s": unordered planet
// pairs whose interaction the step computes, per second.
//
//   build/bench/engine_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/gravity_kernel.h"
#include "engine/simulation_engine.h"
#include "model/system_document.h"

namespace {

void FillBall(CSystemDocument& document, int count)
{
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    document.Planets.SetSize(static_cast<std::size_t>(count));
    for (CPlanet& planet : document.Planets) {
        CVector3D p;
        do {
            p = CVector3D(unit(random), unit(random), unit(random));
        } while (p.Length() > 1.0);
        planet.SetPosition(p * 50.0);
        planet.Velocity = CVector3D(unit(random), unit(random), unit(random)) * 0.1;
        planet.Mass = 0.5 + 0.5 * (unit(random) + 1.0);
        planet.Radius = 0.01;
    }
}

void StepBenchmark(benchmark::State& state, double exponent, int collisionType = 2, const char* variant = nullptr)
{
    const std::string original = PairLoopVariant();
    if (variant && !SetPairLoopVariant(variant)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    CSystemDocument document;
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    const int count = static_cast<int>(state.range(0));
    FillBall(document, count);
    document.SimulationSettings.DistanceExponent = exponent;
    document.SimulationSettings.CollisionType = collisionType;
    document.SimulationSettings.CollisionsUseTrueRadii = true;
    engine.ResetForNewSystem();
    for (auto _ : state) {
        engine.Step(1e-3);
        benchmark::ClobberMemory();
    }
    const double pairs = 0.5 * count * (count - 1);
    state.counters["pairs/s"] = benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(PairLoopVariant());
    SetPairLoopVariant(original.c_str());
}

void BM_StepExponent2(benchmark::State& state) { StepBenchmark(state, 2.0); }
void BM_StepGeneralExponent(benchmark::State& state) { StepBenchmark(state, 1.7); }
// With a collision pass (merge, bounce) before the gravity, exponent 2.
void BM_StepMerging(benchmark::State& state) { StepBenchmark(state, 2.0, 0); }
void BM_StepBouncing(benchmark::State& state) { StepBenchmark(state, 2.0, 1); }
// The narrower variants, as processors without AVX-512 run them.
void BM_StepExponent2Avx2(benchmark::State& state) { StepBenchmark(state, 2.0, 2, "avx2"); }
void BM_StepGeneralExponentAvx2(benchmark::State& state) { StepBenchmark(state, 1.7, 2, "avx2"); }
void BM_StepExponent2Baseline(benchmark::State& state) { StepBenchmark(state, 2.0, 2, "baseline"); }

}  // namespace

BENCHMARK(BM_StepExponent2)->Arg(10)->Arg(100)->Arg(1000)->Arg(3000);
BENCHMARK(BM_StepGeneralExponent)->Arg(10)->Arg(100)->Arg(1000)->Arg(3000);
BENCHMARK(BM_StepMerging)->Arg(100)->Arg(1000);
BENCHMARK(BM_StepBouncing)->Arg(100)->Arg(1000);
BENCHMARK(BM_StepExponent2Avx2)->Arg(10)->Arg(1000);
BENCHMARK(BM_StepGeneralExponentAvx2)->Arg(1000);
BENCHMARK(BM_StepExponent2Baseline)->Arg(1000);
