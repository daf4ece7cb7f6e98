// Monitors through EnumDisplayMonitors.
#include "platform/win32/monitors_win32.h"

#include <windows.h>

namespace {

// The primary monitor first: it is the main one.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM data)
{
    // data is the address of the vector in QueryMonitorRects, which outlives the calls because
    // EnumDisplayMonitors returns only after the last one.
    auto* rects = reinterpret_cast<std::vector<SViewportRect>*>(data);
    // TRUE keeps the enumeration going. FALSE would make EnumDisplayMonitors report failure, and
    // QueryMonitorRects would then throw away the monitors already found.
    if (!rect || rects->size() >= 1024) return TRUE;
    const SViewportRect r{rect->left, rect->top, rect->right, rect->bottom};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // Monitors reported as A, B, C with B primary end up as B, A, C. One whose information cannot
    // be read is still kept, at the end.
    if (::GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY)) rects->insert(rects->begin(), r);
    else rects->push_back(r);
    return TRUE;
}

// The system's DPI, for systems without the per-monitor functions.
unsigned SystemDpi()
{
    HDC screen = ::GetDC(nullptr);
    if (!screen) return 0;
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : 0;
}

unsigned MonitorDpi(HMONITOR monitor)
{
    // shcore.dll's GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y),
    // looked up: it exists from Windows 8.1 on.
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Looked up on the first call only. The library is never freed, because the pointer is used
    // for the rest of the process.
    static const GetDpiForMonitorFunction getDpi = [] {
        HMODULE shcore = ::LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFunction>(
                            reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0, y = 0;
    // The 0 is MDT_EFFECTIVE_DPI. Any failure, or an x of 0, falls back to the system's DPI.
    if (monitor && getDpi && getDpi(monitor, 0, &x, &y) == S_OK && x > 0) return x;
    return SystemDpi();
}

}  // namespace

std::vector<SViewportRect> QueryMonitorRects()
{
    std::vector<SViewportRect> rects;
    // A failed enumeration may have filled part of the list; callers get an empty one instead.
    if (!::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&rects))) rects.clear();
    return rects;
}

unsigned MonitorDpiAt(const SViewportRect& rect)
{
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    return MonitorDpi(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
}

unsigned MonitorDpiAtPoint(long x, long y)
{
    return MonitorDpi(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST));
}

unsigned WindowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const GetDpiForWindowFunction getDpi = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi) {
        // GetDpiForWindow gives 0 for an invalid window, which also leads to the system's DPI.
        if (const UINT dpi = getDpi(window)) return dpi;
    }
    return SystemDpi();
}
