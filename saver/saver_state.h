// The saver's process-wide objects and where the workers meet the document.
//
// One CSaverDocument lives for the whole process: the system (a
// CSystemDocument, reset in place on every load) together with the three
// workers wired to its members. Beside it the saver keeps its settings
// (saver/saver_settings.h) and a few values of the frame driver. Everything is
// used from the host's one thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/simulation_engine.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "render/scene_renderer.h"

class CSaverDocument : public CSystemDocument {
public:
    CSimulationEngine Engine{SimulationSettings, DrawingSettings, Planets, TestParticleSets};
    CSceneRenderer Renderer{*this, Engine};
    CSystemSerializer Serializer{*this};
};

extern CSaverDocument* g_Document;  // null before CreateGlobals and after ReleaseGlobals
extern std::string StatusText;       // the status line; ""
extern std::int32_t SystemIndex;     // playlist position or days back; 1
extern std::int32_t FramesShown;     // ticks counted since the system was taken up; 0
extern std::string CacheFolderPath;  // the archive's cache folder once known; ""

// Creates the document and the settings with their defaults (process start).
void CreateGlobals();

// Abandons an archive download on its way, destroys the document and the
// settings and empties StatusText and CacheFolderPath.
void ReleaseGlobals();
