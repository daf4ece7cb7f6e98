// What the seat's events mean to the full-screen saver: each Wayland pointer,
// keyboard and touch event as the input event the ending rule judges, or
// none. Positions are in the compositor's space (surface units plus the
// output's position), so a move counts in logical pixels whatever the scale.
#pragma once

#include <optional>

#include "saver/input_ending.h"

enum class EWaylandInput {
    PointerEnter,   // wl_pointer.enter: the pointer found over our surface
    PointerMotion,  // wl_pointer.motion
    ButtonPress,    // wl_pointer.button, pressed
    ButtonRelease,  // wl_pointer.button, released
    Axis,           // wl_pointer.axis: the wheel or a scroll
    KeyPress,       // wl_keyboard.key, pressed
    KeyRelease,     // wl_keyboard.key, released (the key that started the saver)
    TouchDown,      // wl_touch.down: a finger on the screen
    TouchMotion,    // wl_touch.motion
    TouchUp,        // wl_touch.up
    TouchCancel,    // wl_touch.cancel: the compositor took the touch sequence
    Close,          // the compositor asks the surface to close
};

struct SWaylandInput {
    EWaylandInput Kind = EWaylandInput::KeyPress;
    int X = 0, Y = 0;  // pointer events: in the compositor's space
};

// `pointerStartKnown`: the ending rule already has the pointer's start, so
// an enter is a move from it (the pointer crossing to another output's
// surface), not a new start.
std::optional<SInputEvent> ClassifyWaylandInput(const SWaylandInput& input, bool pointerStartKnown);
