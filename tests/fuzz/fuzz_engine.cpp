// libFuzzer target for a system taken up and run by the engine: any bytes
// are read as a system file, taken up as the saver takes a system up, and run
// for a few hundred steps with the reference-frame update after each. No
// crash, no undefined behaviour, and the counts stay where the engine keeps
// them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/reference_frame.h"
#include "engine/simulation_engine.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "tests/fuzz/fuzz_bounds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CReferenceFrameHelper frames;
    CStringLineSource source(std::string(reinterpret_cast<const char*>(data), size));
    serializer.ReadSystem(source);

    document.SimulationSettings.MaxSimulationSteps = 5000;
    engine.TakeUpSystem();
    frames.Clear();
    const std::size_t planetsBefore = document.Planets.GetSize();
    const int steps = FuzzStepCount(document);
    const std::size_t kept = KeptHistoryLength(document.DrawingSettings.TrailLength);
    for (int i = 0; i < steps; ++i) {
        engine.Step(document.SimulationSettings.Timestep);
        frames.UpdateFromPlanets(document.Planets, document.DrawingSettings.EffectiveScale, false, kept);
    }

    // Collisions only ever merge or keep planets; histories stay trimmed.
    if (document.Planets.GetSize() > planetsBefore) __builtin_trap();
    if (engine.StepCount < 0 || engine.StepCount > steps) __builtin_trap();
    const std::size_t historyLimit = kept + std::max<std::size_t>(kept / 4, 64) + 1;
    for (const CPlanet& planet : document.Planets)
        if (planet.PositionHistory.GetSize() > historyLimit) __builtin_trap();
    return 0;
}
