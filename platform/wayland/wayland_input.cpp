// The seat's events for the ending rule.
#include "platform/wayland/wayland_input.h"

// Turns one seat event into the event the ending rule judges, or into none, and keeps no state:
// whether an enter is a start or a move rests on the caller's flag alone. Only pointer events
// carry a position.
std::optional<SInputEvent> ClassifyWaylandInput(const SWaylandInput& in, bool pointerStartKnown)
{
    switch (in.Kind) {
    case EWaylandInput::PointerEnter:
        return SInputEvent{pointerStartKnown ? EInputEvent::PointerMoved : EInputEvent::PointerArrived, in.X, in.Y};
    case EWaylandInput::PointerMotion:
        return SInputEvent{EInputEvent::PointerMoved, in.X, in.Y};
    case EWaylandInput::ButtonPress:
        return SInputEvent{EInputEvent::Button};
    case EWaylandInput::Axis:
        return SInputEvent{EInputEvent::Wheel};
    case EWaylandInput::KeyPress:
        return SInputEvent{EInputEvent::Key};
    case EWaylandInput::TouchDown:
        return SInputEvent{EInputEvent::Touch};
    case EWaylandInput::Close:
        return SInputEvent{EInputEvent::CloseRequest};
    case EWaylandInput::ButtonRelease:
    case EWaylandInput::KeyRelease:
    case EWaylandInput::TouchMotion:  // only after a down, which has ended it
    case EWaylandInput::TouchUp:
    case EWaylandInput::TouchCancel:
        return std::nullopt;
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here, and it
    // counts as no input.
    return std::nullopt;
}
