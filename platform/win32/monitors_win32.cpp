// Monitors through EnumDisplayMonitors.
#include "platform/win32/monitors_win32.h"

#include <windows.h>

namespace {

// The primary monitor first: it is the main one.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM data)
{
    auto* rects = reinterpret_cast<std::vector<SViewportRect>*>(data);
    if (!rect || rects->size() >= 1024) return TRUE;
    const SViewportRect r{rect->left, rect->top, rect->right, rect->bottom};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY)) rects->insert(rects->begin(), r);
    else rects->push_back(r);
    return TRUE;
}

}  // namespace

std::vector<SViewportRect> QueryMonitorRects()
{
    std::vector<SViewportRect> rects;
    if (!::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&rects))) rects.clear();
    return rects;
}
