// The monitors of the Windows desktop.
#pragma once

#include <windows.h>

#include <vector>

#include "render/scene_renderer.h"

// Every display monitor's rectangle in virtual-screen coordinates (the
// primary monitor's top-left is (0, 0); others may lie at negative ones),
// in the order EnumDisplayMonitors gives them; empty when it fails.
std::vector<SViewportRect> QueryMonitorRects();

// The dots per inch of the monitor that shows most of the rectangle (virtual-
// screen coordinates) or lies nearest to it, as the desktop's scaling asks
// (GetDpiForMonitor, from Windows 8.1 on; before that the system's DPI).
// 96 at 100 %, 192 at 200 %; 0 when nothing answers.
unsigned MonitorDpiAt(const SViewportRect& rect);
// The same for the monitor under the screen point.
unsigned MonitorDpiAtPoint(long x, long y);
// The dots per inch a window is shown at (GetDpiForWindow, from Windows 10
// 1607 on; before that the system's DPI); 0 when nothing answers.
unsigned WindowDpi(HWND window);
