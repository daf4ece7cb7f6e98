// The desktop's scale from Xft.dpi.
#include "platform/x11/desktop_scale_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

// Turns the desktop's Xft.dpi resource into a scale, where 96 dots per inch is 1.
// QueryDesktopScale fetches the root window's resource text from the server and hands it to
// XftDpiScale, which parses it without a display. SelectDesktopScaleChanges makes the server
// report later changes, IsDesktopScaleChange picks those events out, and the caller then queries
// again.
double XftDpiScale(const char* resources)
{
    if (resources == nullptr) return 1.0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 1.0;
    char* type = nullptr;
    XrmValue value{};
    double scale = 1.0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        // The size counts the closing NUL: "192" comes with size 4, and 3 characters are kept.
        const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
        char* end = nullptr;
        const double dpi = std::strtod(text.c_str(), &end);
        // The whole text must be a finite number: "192" gives 2.0, while "96dpi" or an empty value
        // gives NaN.
        const bool number = end != text.c_str() && *end == '\0' && std::isfinite(dpi);
        scale = number ? dpi / 96.0 : std::numeric_limits<double>::quiet_NaN();
    }
    // The value points into the database, so this waits until the text has been copied and read.
    XrmDestroyDatabase(database);
    return scale;
}

double QueryDesktopScale(Display* display)
{
    const Atom property = XInternAtom(display, "RESOURCE_MANAGER", True);
    if (property == None) return 1.0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // At most a megabyte of resources (the property is a few kilobytes).
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1L << 18, False,
                                          XA_STRING, &type, &format, &items, &after, &data);
    double scale = 1.0;
    if (status == Success && data != nullptr && type == XA_STRING && format == 8)
        scale = XftDpiScale(reinterpret_cast<const char*>(data));
    if (data != nullptr) XFree(data);
    return scale;
}

void SelectDesktopScaleChanges(Display* display)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    // XSelectInput replaces this client's whole mask on the window, so the present mask is read
    // first and extended.
    long mask = 0;
    if (XGetWindowAttributes(display, root, &attributes)) mask = attributes.your_event_mask;
    XSelectInput(display, root, mask | PropertyChangeMask);
}

bool IsDesktopScaleChange(Display* display, const XEvent& event)
{
    return event.type == PropertyNotify && event.xproperty.window == DefaultRootWindow(display) &&
           event.xproperty.atom == XInternAtom(display, "RESOURCE_MANAGER", True);
}
