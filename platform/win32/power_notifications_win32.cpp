// The display state and the power source on Windows.
#include "platform/win32/power_notifications_win32.h"

#include <cstring>

#include "saver/frame_driver.h"

namespace {

// The settings' GUIDs as winnt.h gives them, spelt out here so that no
// translation unit has to define them (initguid.h) for the linker.
constexpr GUID ConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr GUID AcDcPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

constexpr DWORD MonitorOff = 0;  // MONITOR_DISPLAY_STATE: PowerMonitorOff; 1 on, 2 dimmed
constexpr DWORD OnBattery = 1;   // SYSTEM_POWER_CONDITION: PoDc; 0 PoAc, 2 PoHot

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void CPowerNotifications::Register(HWND window)
{
    Unregister();
    m_display = ::RegisterPowerSettingNotification(window, &ConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
    m_source = ::RegisterPowerSettingNotification(window, &AcDcPowerSource, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void CPowerNotifications::Unregister()
{
    if (m_display) ::UnregisterPowerSettingNotification(m_display);
    if (m_source) ::UnregisterPowerSettingNotification(m_source);
    m_display = m_source = nullptr;
}

bool FollowPowerSetting(const POWERBROADCAST_SETTING& setting)
{
    if (setting.DataLength < sizeof(DWORD)) return false;
    DWORD value = 0;
    std::memcpy(&value, setting.Data, sizeof value);
    if (SameGuid(setting.PowerSetting, ConsoleDisplayState)) {
        FramePacing.SetDisplayOn(value != MonitorOff);
        return true;
    }
    if (SameGuid(setting.PowerSetting, AcDcPowerSource)) {
        FramePacing.SetOnBattery(value == OnBattery);
        return true;
    }
    return false;
}
