// Monitors through EnumDisplayMonitors.
#include "platform/win32/monitors_win32.h"

#include <windows.h>

namespace {

// Collects rectangles into the caller's vector, whose address travels through the enumeration's
// LPARAM; beyond 1024 entries, monitors are skipped while the enumeration goes on.
BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data)
{
    auto* rects = reinterpret_cast<std::vector<SViewportRect>*>(data);
    if (rect && rects->size() < 1024) rects->push_back({rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
}

}  // namespace

std::vector<SViewportRect> QueryMonitorRects()
{
    std::vector<SViewportRect> rects;
    // A failed enumeration yields no partial list.
    if (!::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&rects))) rects.clear();
    return rects;
}
