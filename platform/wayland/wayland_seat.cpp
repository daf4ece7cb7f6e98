// The Wayland host's seat: its pointer, keyboard and touch screen, turned
// into the input events that end the full-screen saver.
#include "platform/wayland/wayland_host_internal.h"

#include <unistd.h>

#include <algorithm>

namespace {

// libwayland keeps a pointer to a listener table, not a copy, so these tables have static lifetime
// and outlast every object they are attached to.
const wl_seat_listener SeatListener = {
    .capabilities = CWaylandHost::OnSeatCapabilities,
    .name = [](void*, wl_seat*, const char*) {},
};
// An event that arrives at a null handler aborts the client, so ignored events get empty
// functions. BindSeat takes version 5 at most, and the pointer inherits it, so axis_value120
// (version 8) is not sent.
const wl_pointer_listener PointerListener = {
    .enter = CWaylandHost::OnPointerEnter,
    .leave = CWaylandHost::OnPointerLeave,
    .motion = CWaylandHost::OnPointerMotion,
    .button = CWaylandHost::OnPointerButton,
    .axis = CWaylandHost::OnPointerAxis,
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},  // an axis event comes too
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};
// Keys already held when a surface gains focus come in the array of enter, which is ignored, so
// they don't count as presses.
const wl_keyboard_listener KeyboardListener = {
    .keymap = CWaylandHost::OnKeymap,
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key = CWaylandHost::OnKey,
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};
const wl_touch_listener TouchListener = {
    .down = CWaylandHost::OnTouchDown,
    .up = [](void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {},
    .motion = [](void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    .frame = [](void*, wl_touch*) {},
    .cancel = [](void*, wl_touch*) {},
    .shape = [](void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    .orientation = [](void*, wl_touch*, std::int32_t, wl_fixed_t) {},
};

}  // namespace

void CWaylandHost::BindSeat(std::uint32_t name, std::uint32_t version)
{
    // Binding above the advertised version is a protocol error, and above 5 would bring events
    // these tables don't plan for: an advertised 9 binds 5, an advertised 3 binds 3.
    m_seat = static_cast<wl_seat*>(
        wl_registry_bind(m_registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
    // The host goes along as the data pointer, which the static callbacks cast back. The devices
    // are made later, when the capabilities event arrives.
    wl_seat_add_listener(m_seat, &SeatListener, this);
}

// --- input ------------------------------------------------------------------

void CWaylandHost::Input(const SWaylandInput& input)
{
    // Whether the rule already has a pointer start is read before Ends sees this event. An empty
    // result drops the input.
    const std::optional<SInputEvent> event = ClassifyWaylandInput(input, m_endingRule.HasPointerStart());
    if (!event) return;
    // The compositor closing a window ends it in every mode.
    if (event->Kind == EInputEvent::CloseRequest) {
        m_quit = true;
        return;
    }
    // The order matters: when input doesn't end the saver, Ends is not called and the rule sees no
    // events.
    if (m_endsOnInput && m_endingRule.Ends(*event)) m_quit = true;
}

// The pointer's position in the compositor's space: a full-screen surface
// starts where its output does.
void CWaylandHost::PointerAt(wl_fixed_t x, wl_fixed_t y, EWaylandInput kind)
{
    // The origin stays 0,0 when the pointer is over no known surface or the surface has no output.
    int originX = 0, originY = 0;
    if (m_pointerSurface && m_pointerSurface->Output) {
        originX = m_pointerSurface->Output->X;
        originY = m_pointerSurface->Output->Y;
    }
    // Wayland gives surface-local positions in 1/256 units; the fraction is dropped. On an output
    // at X 1920, a local x of 100.75 becomes 1920 + 100 = 2020.
    Input({kind, originX + wl_fixed_to_int(x), originY + wl_fixed_to_int(y)});
}

// Each event carries the full current set, so it is compared with the devices held: a repeated set
// creates nothing twice. Going from pointer and keyboard to keyboard alone destroys the pointer
// and leaves the keyboard as it is.
void CWaylandHost::OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    CWaylandHost& host = *static_cast<CWaylandHost*>(data);
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (pointer && !host.m_pointer) {
        host.m_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(host.m_pointer, &PointerListener, &host);
    } else if (!pointer && host.m_pointer) {
        wl_pointer_destroy(host.m_pointer);
        host.m_pointer = nullptr;
        // No leave event can reach a destroyed pointer, so the surface is forgotten here.
        host.m_pointerSurface = nullptr;
    }
    if (keyboard && !host.m_keyboard) {
        host.m_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(host.m_keyboard, &KeyboardListener, &host);
    } else if (!keyboard && host.m_keyboard) {
        wl_keyboard_destroy(host.m_keyboard);
        host.m_keyboard = nullptr;
    }
    if (touch && !host.m_touch) {
        host.m_touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(host.m_touch, &TouchListener, &host);
    } else if (!touch && host.m_touch) {
        wl_touch_destroy(host.m_touch);
        host.m_touch = nullptr;
    }
}

void CWaylandHost::OnPointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                                  wl_fixed_t x, wl_fixed_t y)
{
    CWaylandHost& host = *static_cast<CWaylandHost*>(data);
    // Set before PointerAt, which takes the output's origin from this surface; otherwise the entry
    // position would be reckoned from the previous one.
    host.m_pointerSurface = host.Find(surface);
    // No cursor over the full-screen saver.
    if (host.m_endsOnInput) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    host.PointerAt(x, y, EWaylandInput::PointerEnter);
}

// Until the next enter no surface is under the pointer. DestroySurface clears the same field, so
// it doesn't outlive its surface.
void CWaylandHost::OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
{
    static_cast<CWaylandHost*>(data)->m_pointerSurface = nullptr;
}

void CWaylandHost::OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    static_cast<CWaylandHost*>(data)->PointerAt(x, y, EWaylandInput::PointerMotion);
}

// Which button it was is dropped, and no position is passed; presses and releases both go to the
// classifier.
void CWaylandHost::OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                                   std::uint32_t state)
{
    static_cast<CWaylandHost*>(data)->Input(
        {state == WL_POINTER_BUTTON_STATE_PRESSED ? EWaylandInput::ButtonPress : EWaylandInput::ButtonRelease});
}

// Direction and distance are dropped: a scroll either way, vertical or horizontal, is the same
// input.
void CWaylandHost::OnPointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t)
{
    static_cast<CWaylandHost*>(data)->Input({EWaylandInput::Axis});
}

void CWaylandHost::OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    // The saver needs no key names; the descriptor must not leak.
    close(fd);
}

void CWaylandHost::OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state)
{
    // Only a press: the release of the key that started the saver must not end it.
    static_cast<CWaylandHost*>(data)->Input(
        {state == WL_KEYBOARD_KEY_STATE_PRESSED ? EWaylandInput::KeyPress : EWaylandInput::KeyRelease});
}

// Only the touch itself is reported, without its position or the finger's id.
void CWaylandHost::OnTouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
                               wl_fixed_t, wl_fixed_t)
{
    static_cast<CWaylandHost*>(data)->Input({EWaylandInput::TouchDown});
}
