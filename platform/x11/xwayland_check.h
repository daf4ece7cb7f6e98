// Whether the X server is XWayland, known by what it is rather than by the
// names of its outputs (which follow the compositor's from Xwayland 23.1 on).
//
// Carries no X11 header: Display is Xlib's.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

// What an X server shows of itself that tells XWayland apart.
struct SXServerMarks {
    bool XWaylandExtension = false;  // the "XWAYLAND" extension (Xwayland 23.1 and later)
    // Per RandR output: whether it carries the "RANDR Emulation" property,
    // which only Xwayland's outputs have (it emulates mode changes for
    // clients that ask for them).
    std::vector<bool> OutputEmulates;
};

// The decision on the marks: either one is enough.
bool IsXWaylandServer(const SXServerMarks& marks);

// The marks of a connected server.
SXServerMarks ReadXServerMarks(struct _XDisplay* display);

inline bool IsXWayland(struct _XDisplay* display) { return IsXWaylandServer(ReadXServerMarks(display)); }
