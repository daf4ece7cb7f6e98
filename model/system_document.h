// The loaded system: five settings groups, the planets and the test particle
// sets. One document lives for the whole process and is reset in place on
// every load.
//
// The workers that act on it (the simulation engine, the scene renderer and
// the serializer) live in the layers above the model and hold references to
// these members; see saver/saver_state.h for where the saver wires them.
#pragma once

#include "model/planet_array.h"
#include "model/settings.h"

class CSystemDocument {
public:
    SSimulationSettings SimulationSettings;    // "Simulation Settings"
    SDrawingSettings DrawingSettings;          // "Drawing Settings"
    SEnvironmentSettings EnvironmentSettings;  // "Environment Settings" and "Solar Plane"
    SViewControls ViewControls;                // "View Controls"
    SFunControls FunControls;                  // "Fun Controls"
    CPlanetArray Planets;                      // "Planet", in file order
    CTestParticleSetArray TestParticleSets;    // "Test Particle Set", in file order

    CSystemDocument() = default;
    CSystemDocument(const CSystemDocument&) = delete;
    CSystemDocument& operator=(const CSystemDocument&) = delete;

    // Empties planets and particle sets and puts every group back to its
    // defaults; nothing of the previous system remains.
    void Reset();
};
