// Whether the monitors are on, from the X server's DPMS extension.
//
// DPMS offers no notification that every server sends, so the host asks
// once a second. A server without the extension (Xvfb, Xorg's dummy driver,
// XWayland) or with monitors that cannot be powered down counts as on.
#pragma once

// What the DPMS extension says; a header without Xlib's, whose macros clash
// with names elsewhere.
struct SDpmsReading {
    bool Extension = false;  // the server offers DPMS
    bool Capable = false;    // its monitors can be powered down
    bool Enabled = false;    // DPMS is enabled
    int PowerLevel = 0;      // DPMSModeOn 0, DPMSModeStandby 1, DPMSModeSuspend 2, DPMSModeOff 3
};

// True unless DPMS is there, enabled and holds the monitors in standby,
// suspended or off.
bool MonitorsOnFromDpms(const SDpmsReading& reading);

// Asks the server (a round trip when the extension is there).
SDpmsReading ReadDpms(struct _XDisplay* display);
