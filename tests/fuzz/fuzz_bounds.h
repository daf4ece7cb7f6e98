// Shared by the fuzz targets that run systems: how long a fuzzed system runs.
#pragma once

#include <algorithm>
#include <cstddef>

#include "model/system_document.h"

// A few hundred engine steps, fewer for a system so large that they would
// cost more than about 2e7 pair evaluations, so that one input stays well
// under a second even under the sanitizers (libFuzzer's -timeout catches the
// rest as a hang).
inline int FuzzStepCount(const CSystemDocument& document, int wanted = 300)
{
    const double planets = static_cast<double>(document.Planets.GetSize());
    double particles = 0;
    for (const CTestParticleSet& set : document.TestParticleSets) particles += static_cast<double>(set.GetSize());
    const double perStep = planets * planets + particles * (planets + 1) + 1;
    return static_cast<int>(std::clamp(2e7 / perStep, 1.0, static_cast<double>(wanted)));
}
