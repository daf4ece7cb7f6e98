// Who can see the saver on X11, told to the frame driver (FramePacing): the
// target window's visibility (VisibilityNotify: fully obscured, or unmapped,
// is not seen), the monitors' power (DPMS, asked once a second where the
// server offers it) and the power source (asked every two seconds while the
// saver draws). Every change is passed on with ESaverMessage::ViewChange,
// which stops the timer while nothing can be seen; the host's loop then
// sleeps on its events, waking only for the DPMS question.
//
// Like the saver window's header, this one carries no X11 header.
#pragma once

#include <chrono>

#include "platform/x11/dpms_x11.h"
#include "saver/saver_window.h"

class CX11ViewWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Starts watching window (adding VisibilityChangeMask to the events this
    // client selects on it) and reads the monitors' power once.
    void Start(struct _XDisplay* display, unsigned long window, CSaverWindow& saverWindow);
    // An event from the host's queue.
    void HandleEvent(const union _XEvent& event);
    // Asks DPMS and the power source when their time has come.
    void Poll(Clock::time_point now);
    // When Poll wants to be called next; Clock::time_point::max() when only
    // events can change anything.
    Clock::time_point NextPoll() const;
    // What DPMS says, as Poll reads it once a second.
    void FollowDpms(const SDpmsReading& reading);

private:
    void SetSeen(bool seen);
    void FollowDisplay();

    struct _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    CSaverWindow* m_saverWindow = nullptr;
    bool m_dpms = false;  // the server offers DPMS
    Clock::time_point m_nextDpms{};
    Clock::time_point m_nextPower{};
};
