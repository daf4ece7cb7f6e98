// What powers the machine: mains or a battery. The saver draws at half the
// rate on battery (saver/frame_pacing.h).
//
// Linux (platform/os/power_source.cpp): the power-supply class in sysfs,
// /sys/class/power_supply, or the folder named by ZELMORA_POWER_SUPPLY laid
// out the same way. Windows (power_source_win32.cpp): GetSystemPowerStatus.
#pragma once

enum class EPowerSource {
    Mains,    // also when nothing says otherwise (a desktop, an unknown state)
    Battery,  // a battery of the system runs it and no charger is plugged in
};

// The power source now. Cheap enough to ask every few seconds.
EPowerSource CurrentPowerSource();
