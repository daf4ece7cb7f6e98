// The monitors' power state from DPMS.
#include "platform/x11/dpms_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

// ReadDpms collects the server's answers and MonitorsOnFromDpms judges them without a display.
// Whatever could not be asked keeps its default, so a missing extension or a failed DPMSInfo
// leaves Enabled false and counts as on.
bool MonitorsOnFromDpms(const SDpmsReading& reading)
{
    if (!reading.Extension || !reading.Capable || !reading.Enabled) return true;
    return reading.PowerLevel == DPMSModeOn;
}

SDpmsReading ReadDpms(Display* display)
{
    SDpmsReading reading;
    int eventBase = 0, errorBase = 0;
    if (!DPMSQueryExtension(display, &eventBase, &errorBase)) return reading;
    reading.Extension = true;
    reading.Capable = DPMSCapable(display) != 0;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (reading.Capable && DPMSInfo(display, &level, &enabled)) {
        reading.Enabled = enabled != 0;
        reading.PowerLevel = level;
    }
    return reading;
}
