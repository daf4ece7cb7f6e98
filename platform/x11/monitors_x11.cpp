// Monitors through RandR, Xinerama or the screen.
#include "platform/x11/monitors_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>

namespace {

// The skipped sources for this run, from ZELMORA_MONITORS.
bool Skip(EMonitorSource source)
{
    const char* value = std::getenv("ZELMORA_MONITORS");
    if (!value) return false;
    if (std::strcmp(value, "screen") == 0) return source != EMonitorSource::Screen;
    // Only RandR is passed over here, so an empty Xinerama answer still falls through to the whole
    // screen.
    if (std::strcmp(value, "xinerama") == 0) return source == EMonitorSource::RandR;
    return false;
}

bool HasRandRMonitors(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
    if (!XRRQueryVersion(display, &major, &minor)) return false;
    // XRRGetMonitors needs RandR 1.5: 1.4 is refused, 1.5 and 2.0 pass.
    return major > 1 || (major == 1 && minor >= 5);
}

std::vector<SViewportRect> RandRMonitors(Display* display, Window root)
{
    std::vector<SViewportRect> rects;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (!monitors) return rects;
    // The primary monitor first: it is the main one.
    for (int i = 0; i < count; ++i) {
        // Right and bottom lie one past the last pixel: a monitor 1920 wide at x 1920 runs from
        // 1920 to 3840.
        const SViewportRect r{monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                              monitors[i].y + monitors[i].height};
        if (monitors[i].primary) rects.insert(rects.begin(), r);
        else rects.push_back(r);
    }
    XRRFreeMonitors(monitors);
    return rects;
}

std::vector<SViewportRect> XineramaScreens(Display* display)
{
    std::vector<SViewportRect> rects;
    int eventBase = 0, errorBase = 0;
    // The extension can be there but inactive; the empty list then sends the caller on to the
    // whole screen.
    if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) return rects;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (!screens) return rects;
    for (int i = 0; i < count; ++i)
        rects.push_back({screens[i].x_org, screens[i].y_org, screens[i].x_org + screens[i].width,
                         screens[i].y_org + screens[i].height});
    XFree(screens);
    return rects;
}

}  // namespace

std::vector<SViewportRect> QueryMonitorRects(Display* display, unsigned long window, EMonitorSource* source)
{
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    std::vector<SViewportRect> rects;
    EMonitorSource used = EMonitorSource::RandR;
    if (!Skip(EMonitorSource::RandR) && HasRandRMonitors(display)) rects = RandRMonitors(display, root);
    // An empty list means the source was skipped, missing or knew no monitors; each case moves on
    // to the next source.
    if (rects.empty() && !Skip(EMonitorSource::Xinerama)) {
        used = EMonitorSource::Xinerama;
        rects = XineramaScreens(display);
    }
    // This last source is never skipped, so the result holds at least one rectangle.
    if (rects.empty()) {
        used = EMonitorSource::Screen;
        rects.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    }
    if (source) *source = used;

    // From the root's coordinates to the window's.
    int x = 0, y = 0;
    Window child = 0;
    // The translation gives the root's origin as seen from the window. For a window at (100, 50)
    // that is (-100, -50), so a monitor starting at x 1920 starts at 1820 in the window. If the
    // call fails, the rectangles stay in the root's coordinates.
    if (window != root && XTranslateCoordinates(display, root, window, 0, 0, &x, &y, &child)) {
        for (SViewportRect& r : rects) {
            r.left += x;
            r.right += x;
            r.top += y;
            r.bottom += y;
        }
    }
    return rects;
}

void SelectMonitorChanges(Display* display)
{
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return;
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

bool IsMonitorChange(Display* display, XEvent& event)
{
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
    // The server assigns RandR's event numbers from a base, hence the query above. CRTC and output
    // changes both arrive as RRNotify.
    if (event.type != eventBase + RRScreenChangeNotify && event.type != eventBase + RRNotify) return false;
    // Without this, DisplayWidth and DisplayHeight would keep the old size, and both the
    // whole-screen answer above and the host's resizing of its full-screen window read them.
    XRRUpdateConfiguration(&event);
    return true;
}
