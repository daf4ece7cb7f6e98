// The power source from GetSystemPowerStatus. The saver host also follows
// GUID_ACDC_POWER_SOURCE notifications, which say the same as they change.
#include "saver/services/power_source.h"

#include <windows.h>

EPowerSource CurrentPowerSource()
{
    SYSTEM_POWER_STATUS status{};
    if (!::GetSystemPowerStatus(&status)) return EPowerSource::Mains;
    // ACLineStatus: 0 offline, 1 online, 255 unknown.
    return status.ACLineStatus == 0 ? EPowerSource::Battery : EPowerSource::Mains;
}
