// The planets of the frame-time scenes (bench/render_bench.cpp, and the
// Windows saver's tests/win32/frame_time.cpp, which times the same scenes).
#pragma once

#include <algorithm>
#include <cmath>

#include "model/system_document.h"

// Planets on circles about a light-source sun, each with a trail of
// trailPoints positions along its circle.
inline void AddOrbitingPlanets(CSystemDocument& document, int count, bool rings, bool points, int trailPoints)
{
    CPlanet sun;
    sun.SetDrawTrail(false);
    sun.Radius = 1.0;
    sun.LightSource = true;
    sun.Color = SMaterial(1.0f, 0.9f, 0.5f, 1.0f);
    document.Planets.Add(sun);
    for (int k = 0; k < count; ++k) {
        CPlanet planet;
        planet.Radius = 0.25;
        planet.HasRings = rings;
        planet.DrawAsPoint = points;
        planet.Color = SMaterial(0.3f + 0.7f * (k % 3 == 0), 0.3f + 0.7f * (k % 3 == 1), 0.3f + 0.7f * (k % 3 == 2), 1.0f);
        const double radius = 2.0 + 10.0 * k / count;
        const double phase = 2.39996 * k;
        planet.SetDrawTrail(trailPoints > 0);
        for (int i = std::max(0, trailPoints - 1); i >= 0; --i) {
            const double angle = phase - 0.004 * i;
            planet.SetPosition({radius * std::cos(angle), radius * std::sin(angle), 0.3 * std::sin(3.0 * angle)});
        }
        planet.Velocity = {-std::sin(phase), std::cos(phase), 0.0};
        document.Planets.Add(planet);
    }
}
