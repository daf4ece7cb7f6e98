// Raw XInput 2 events as the saver's input events.
#include "platform/x11/x11_raw_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

bool QueryPointerPosition(Display* display, int& x, int& y)
{
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned buttons = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &buttons);
}

bool CX11RawInput::Select(Display* display)
{
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
    // 2.1 is the first version that sends raw events whoever holds a grab;
    // 2.2 adds touch.
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    if (major > 2 || minor >= 2) XISetMask(bits, XI_RawTouchBegin);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return false;
    m_opcode = opcode;
    return true;
}

bool CX11RawInput::Classify(Display* display, XEvent& event, bool mayAsk, SInputEvent& input) const
{
    if (!m_opcode || event.type != GenericEvent || event.xcookie.extension != m_opcode) return false;
    switch (event.xcookie.evtype) {
    case XI_RawKeyPress:
        input = {EInputEvent::Key, 0, 0};
        return true;
    case XI_RawButtonPress: {
        // The button's number is in the event's data, fetched on demand;
        // without it (in a predicate) a press is a press.
        input = {EInputEvent::Button, 0, 0};
        if (mayAsk && XGetEventData(display, &event.xcookie)) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            if (raw->detail >= 4 && raw->detail <= 7) input.Kind = EInputEvent::Wheel;
            XFreeEventData(display, &event.xcookie);
        }
        return true;
    }
    case XI_RawTouchBegin:
        // A finger down on a touch screen ends it as a press does.
        input = {EInputEvent::Button, 0, 0};
        return true;
    case XI_RawMotion: {
        if (!mayAsk) return false;
        int rootX = 0, rootY = 0;
        if (!QueryPointerPosition(display, rootX, rootY)) return false;
        input = {EInputEvent::PointerMoved, rootX, rootY};
        return true;
    }
    default:
        return false;
    }
}
