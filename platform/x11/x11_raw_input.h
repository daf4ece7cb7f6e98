// Input for ending full screen, taken from the X server's raw events on the
// root window (XInput 2.1 and later), which reach every client that asks for
// them whoever holds the keyboard and the pointer. The saver thus takes no
// grab: a screen locker started while it runs can grab both and lock, and
// the saver still ends on the typing that follows.
//
// Carries no X11 header: Display and XEvent are Xlib's.
#pragma once

#include "saver/input_ending.h"

struct _XDisplay;
union _XEvent;

// Where the pointer is now on the root window (a round trip); false when the
// server does not say.
bool QueryPointerPosition(struct _XDisplay* display, int& x, int& y);

class CX11RawInput {
public:
    // Asks for raw key presses, button presses, touches (XInput 2.2) and
    // motion of every master device on the root window. False when the server has no XInput 2.1
    // (then only the saver window's own events end it).
    bool Select(struct _XDisplay* display);
    bool Selected() const { return m_opcode != 0; }

    // Whether the event is one of ours; then `input` says what it was. A raw
    // move carries no position: the pointer's root position is asked for
    // (a round trip), unless `mayAsk` is false (inside an Xlib predicate),
    // when a move is not classified.
    bool Classify(struct _XDisplay* display, union _XEvent& event, bool mayAsk, SInputEvent& input) const;

private:
    int m_opcode = 0;
};
