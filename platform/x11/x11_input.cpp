// X events as the saver's input events.
#include "platform/x11/x11_input.h"

#include <X11/Xlib.h>

bool ClassifyX11Input(const XEvent& event, SInputEvent& input)
{
    switch (event.type) {
    case KeyPress:
        input = {EInputEvent::Key, 0, 0};
        return true;
    case ButtonPress: {
        const unsigned button = event.xbutton.button;
        input = {button >= 4 && button <= 7 ? EInputEvent::Wheel : EInputEvent::Button, 0, 0};
        return true;
    }
    case MotionNotify:
        // Root coordinates, here and on entering, keep both positions comparable wherever the
        // window lies.
        input = {EInputEvent::PointerMoved, event.xmotion.x_root, event.xmotion.y_root};
        return true;
    case EnterNotify:
        input = {EInputEvent::PointerArrived, event.xcrossing.x_root, event.xcrossing.y_root};
        return true;
    case FocusOut: {
        const int mode = event.xfocus.mode;
        const int detail = event.xfocus.detail;
        // NotifyWhileGrabbed is let through: there the focus really moved, though during a grab.
        // On false, input stays untouched.
        if (mode == NotifyGrab || mode == NotifyUngrab) return false;
        // NotifyInferior means the focus went to a child of this window; NotifyPointer concerns a
        // window that had it only through the pointer's position.
        if (detail == NotifyInferior || detail == NotifyPointer) return false;
        input = {EInputEvent::FocusLost, 0, 0};
        return true;
    }
    default:
        return false;
    }
}
