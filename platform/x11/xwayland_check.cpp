// Telling XWayland from other X servers.
#include "platform/x11/xwayland_check.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// With no outputs recorded the loop finds nothing, so the extension flag alone decides.
bool IsXWaylandServer(const SXServerMarks& marks)
{
    if (marks.XWaylandExtension) return true;
    for (bool emulates : marks.OutputEmulates)
        if (emulates) return true;
    return false;
}

// Each early return keeps what was gathered so far: without RandR, or without screen resources,
// OutputEmulates stays empty and only the extension flag can speak for XWayland.
SXServerMarks ReadXServerMarks(Display* display)
{
    SXServerMarks marks;
    int opcode = 0, event = 0, error = 0;
    marks.XWaylandExtension = XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
    if (!XRRQueryExtension(display, &event, &error)) return marks;
    // Only look the atom up: a server that never made it has no output with it.
    const Atom emulation = XInternAtom(display, "RANDR Emulation", True);
    // The Current variant returns the configuration the server already holds, without making it
    // probe the monitors again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return marks;
    for (int i = 0; i < resources->noutput; ++i) {
        bool found = false;
        // Without the atom each output still gets an entry, false, so the vector keeps one element
        // per output.
        if (emulation != None) {
            int count = 0;
            Atom* properties = XRRListOutputProperties(display, resources->outputs[i], &count);
            for (int p = 0; p < count && !found; ++p) found = properties[p] == emulation;
            if (properties) XFree(properties);
        }
        marks.OutputEmulates.push_back(found);
    }
    XRRFreeScreenResources(resources);
    return marks;
}
