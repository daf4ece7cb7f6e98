/*
 * Resets the document member by member in place, so references held to its groups and arrays stay
 * valid.
 */
#include "model/system_document.h"

void CSystemDocument::Reset()
{
    SimulationSettings.ResetToDefaults();
    DrawingSettings.ResetToDefaults();
    EnvironmentSettings.ResetToDefaults();
    ViewControls.ResetToDefaults();
    FunControls.ResetToDefaults();
    Planets.RemoveAll();
    Planets.LargestAbsMass = 0.0;
    Planets.CollisionCount = 0;
    TestParticleSets.RemoveAll();
}
