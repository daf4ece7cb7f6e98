// Who can see the saver on X11.
#include "platform/x11/view_watch_x11.h"

#include "platform/x11/dpms_x11.h"
#include "saver/frame_driver.h"

#include <X11/Xlib.h>

namespace {

constexpr std::chrono::seconds DpmsPeriod{1};    // the picture is back within a second of the monitors
constexpr std::chrono::seconds PowerPeriod{2};

}  // namespace

void CX11ViewWatch::Start(Display* display, unsigned long window, CSaverWindow& saverWindow)
{
    m_display = display;
    m_window = window;
    m_saverWindow = &saverWindow;
    XWindowAttributes attributes{};
    // XSelectInput replaces this client's whole event mask on the window, so the current mask is
    // read first and extended; selecting VisibilityChangeMask alone would silence the events
    // already asked for.
    if (XGetWindowAttributes(display, window, &attributes))
        XSelectInput(display, window, attributes.your_event_mask | VisibilityChangeMask);
    m_dpms = ReadDpms(display).Extension;
    const Clock::time_point now = Clock::now();
    m_nextDpms = now;
    m_nextPower = now + PowerPeriod;
    FollowDisplay();
}

void CX11ViewWatch::HandleEvent(const XEvent& event)
{
    if (!m_saverWindow) return;
    switch (event.type) {
    case VisibilityNotify:
        if (event.xvisibility.window == m_window) SetSeen(event.xvisibility.state != VisibilityFullyObscured);
        break;
    case UnmapNotify:
        if (event.xunmap.window == m_window) SetSeen(false);
        break;
    case MapNotify:
        // The server tells the window's visibility right after.
        if (event.xmap.window == m_window) SetSeen(true);
        break;
    default:
        break;
    }
}

void CX11ViewWatch::SetSeen(bool seen)
{
    // The new state is stored before the message goes out, so the handling of ViewChange already
    // finds it in FramePacing.
    FramePacing.SetSurfaceSeen(m_window, seen);
    ScreenSaverProc(*m_saverWindow, ESaverMessage::ViewChange);
}

void CX11ViewWatch::FollowDisplay()
{
    // Counted from now and not from the missed time, so a late poll asks once instead of catching
    // up.
    m_nextDpms = Clock::now() + DpmsPeriod;
    if (m_dpms) FollowDpms(ReadDpms(m_display));
}

void CX11ViewWatch::FollowDpms(const SDpmsReading& reading)
{
    const bool on = MonitorsOnFromDpms(reading);
    // Only a change goes on: two readings of "on" in a row send nothing the second time.
    if (on == FramePacing.DisplayOn() || !m_saverWindow) return;
    FramePacing.SetDisplayOn(on);
    ScreenSaverProc(*m_saverWindow, ESaverMessage::ViewChange);
}

void CX11ViewWatch::Poll(Clock::time_point now)
{
    if (!m_saverWindow) return;
    if (m_dpms && now >= m_nextDpms) FollowDisplay();
    // Only a picture that is drawn cares what powers it.
    if (FramePacing.CanBeSeen() && now >= m_nextPower) {
        FollowPowerSource();
        // The time stands still while nothing can be seen. If it was due at 11 s and the picture
        // returns at 60 s, the next Poll asks at once and sets 62 s.
        m_nextPower = now + PowerPeriod;
    }
}

CX11ViewWatch::Clock::time_point CX11ViewWatch::NextPoll() const
{
    Clock::time_point next = Clock::time_point::max();
    if (!m_saverWindow) return next;
    if (m_dpms) next = m_nextDpms;
    // With DPMS due at 5.0 s and power at 4.5 s, a visible picture gives 4.5 and a hidden one 5.0.
    if (FramePacing.CanBeSeen() && m_nextPower < next) next = m_nextPower;
    return next;
}
