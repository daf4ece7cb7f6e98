// The monitors of the Windows desktop.
#pragma once

#include <vector>

#include "render/scene_renderer.h"

// Every display monitor's rectangle in virtual-screen coordinates (the
// primary monitor's top-left is (0, 0); others may lie at negative ones),
// in the order EnumDisplayMonitors gives them; empty when it fails.
std::vector<SViewportRect> QueryMonitorRects();
