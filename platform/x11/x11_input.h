// The X events of the full-screen window that bear on ending the saver, as
// the saver's input events (saver/input_ending.h).
//
// Carries no X11 header: XEvent is Xlib's union _XEvent.
#pragma once

#include "saver/input_ending.h"

union _XEvent;

// Sets `input` and returns true for a key or button press (buttons 4 to 7
// are the wheel), pointer motion, the pointer entering the window (a new
// start: XWayland reports the pointer there only once a Wayland pointer
// enters the window, which may be far from where it said the pointer was),
// and a loss of focus. A grab's own start or end (a screen locker taking the
// keyboard: the saver ends on the typing that follows) and a move within our
// window are no loss of focus. Everything else: false.
bool ClassifyX11Input(const union _XEvent& event, SInputEvent& input);
