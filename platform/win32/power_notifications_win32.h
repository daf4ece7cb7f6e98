// The display state and the power source on Windows, told to the frame
// driver (FramePacing).
//
// The saver window registers for GUID_CONSOLE_DISPLAY_STATE (the monitors
// off, on or dimmed: the power plan's "turn off the display", which on a
// Modern Standby laptop is the start of standby, long before any suspend
// message) and GUID_ACDC_POWER_SOURCE (mains or battery). Windows sends each
// as WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE, once at registration
// with the current value and then on every change.
#pragma once

#include <windows.h>

// The notifications of one window, unregistered when the object goes.
class CPowerNotifications {
public:
    CPowerNotifications() = default;
    CPowerNotifications(const CPowerNotifications&) = delete;
    CPowerNotifications& operator=(const CPowerNotifications&) = delete;
    ~CPowerNotifications() { Unregister(); }

    void Register(HWND window);
    void Unregister();

private:
    HPOWERNOTIFY m_display = nullptr;
    HPOWERNOTIFY m_source = nullptr;
};

// What a setting says for FramePacing: the display off (0) stops drawing,
// on (1) and dimmed (2) draw; the power source on battery (PoDc) halves the
// rate, mains (PoAc) and short-term sources such as a UPS (PoHot) do not.
// Returns true when the setting is one of these two, so that the caller
// passes the change on with ESaverMessage::ViewChange.
bool FollowPowerSetting(const POWERBROADCAST_SETTING& setting);
