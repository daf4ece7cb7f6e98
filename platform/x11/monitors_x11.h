// The monitors of an X screen: RandR's monitors (1.5), else Xinerama's
// screens, else the whole screen; and the events that say they changed.
//
// Like the window's header, this one carries no X11 header: the display is
// Xlib's struct, windows are their ids, the event Xlib's union.
#pragma once

#include <vector>

#include "render/scene_renderer.h"

union _XEvent;

// Where the monitors came from.
enum class EMonitorSource { RandR, Xinerama, Screen };

// The monitors of the display's default screen, in the coordinates of the
// given window (whose origin may lie anywhere on the screen). source, when
// given, tells which answer was used. ZELMORA_MONITORS=xinerama or =screen
// skips the sources before it, so that each can be tried on one server.
std::vector<SViewportRect> QueryMonitorRects(struct _XDisplay* display, unsigned long window,
                                             EMonitorSource* source = nullptr);

// Asks the X server to report changes of the monitors of the default screen
// (RandR's screen, CRTC and output changes; without RandR nothing can be
// asked: the root window's size changes remain, which the caller selects).
void SelectMonitorChanges(struct _XDisplay* display);

// Whether the event reports a change of monitors; it also brings Xlib's idea
// of the screen's size up to date.
bool IsMonitorChange(struct _XDisplay* display, union _XEvent& event);
