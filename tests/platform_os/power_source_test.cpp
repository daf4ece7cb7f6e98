/*
 * Each case builds a power-supply folder out of plain files, points the ZELMORA_POWER_SUPPLY
 * variable at it and compares what CurrentPowerSource() returns with the expected source. The case
 * table feeds one parameterised test, which turns its "name/file=value" strings into folders and
 * files. A separate test names a folder that does not exist, so an empty folder and a missing one
 * are both covered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "saver/services/power_source.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// A power-supply folder as sysfs lays it out: entries of "name/file=value".
struct SSupplyCase {
    const char* Name;
    // May be empty: the Desktop case writes no files, so the lookup sees a folder with no supplies
    // in it.
    std::vector<const char*> Files;
    EPowerSource Expected;
};

class PowerSupplies : public testing::TestWithParam<SSupplyCase> {};

TEST_P(PowerSupplies, SayWhatPowersTheMachine)
{
    CTempFolder folder;
    for (const std::string entry : GetParam().Files) {
        // Splits at the first '=': "AC/online=1" gives the path "AC/online" and the value "1". The
        // folder "AC" has to exist before the file can be written into it.
        const std::string path = entry.substr(0, entry.find('='));
        std::filesystem::create_directories(std::filesystem::path(folder / path).parent_path());
        // The newline copies sysfs, whose attributes end in one, so the lookup must recognise
        // "Mains\n" as well as it would "Mains".
        folder.WriteFile(path, entry.substr(entry.find('=') + 1) + "\n");
    }
    // A named variable, not a temporary, so that it lives through the check below; declared after
    // the folder, it is also destroyed before it.
    CScopedEnvironment supplies("ZELMORA_POWER_SUPPLY", folder.Path());
    EXPECT_EQ(CurrentPowerSource(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerSupplies, testing::Values(
    SSupplyCase{"Desktop", {}, EPowerSource::Mains},
    SSupplyCase{"LaptopPluggedIn", {"AC/type=Mains", "AC/online=1", "BAT0/type=Battery", "BAT0/status=Charging"},
                EPowerSource::Mains},
    SSupplyCase{"LaptopFullOnCharger", {"ADP1/type=Mains", "ADP1/online=1", "BAT1/type=Battery", "BAT1/status=Full"},
                EPowerSource::Mains},
    SSupplyCase{"LaptopUnplugged", {"AC/type=Mains", "AC/online=0", "BAT0/type=Battery", "BAT0/status=Discharging"},
                EPowerSource::Battery},
    // Unplugged with a full battery that has not started to discharge.
    SSupplyCase{"UnpluggedFull", {"AC/type=Mains", "AC/online=0", "BAT0/type=Battery", "BAT0/status=Full"},
                EPowerSource::Battery},
    // A machine that names no charger at all.
    SSupplyCase{"NoChargerDischarging", {"BAT0/type=Battery", "BAT0/status=Discharging"}, EPowerSource::Battery},
    SSupplyCase{"NoChargerCharging", {"BAT0/type=Battery", "BAT0/status=Charging"}, EPowerSource::Mains},
    // A USB-C charger online while the other port is empty.
    SSupplyCase{"UsbChargerOnline", {"AC/type=Mains", "AC/online=0", "ucsi-source-psy-1/type=USB",
                                     "ucsi-source-psy-1/online=1", "BAT0/type=Battery", "BAT0/status=Charging"},
                EPowerSource::Mains},
    // A desktop whose only battery is a wireless mouse's, and an empty USB-C port.
    SSupplyCase{"DesktopWithMouseBattery", {"hidpp_battery_0/type=Battery", "hidpp_battery_0/scope=Device",
                                            "hidpp_battery_0/status=Discharging", "ucsi-source-psy-0/type=USB",
                                            "ucsi-source-psy-0/online=0"},
                EPowerSource::Mains},
    SSupplyCase{"UpsOnly", {"ups/type=UPS", "ups/online=0", "ups/status=Discharging"}, EPowerSource::Mains}),
    [](const testing::TestParamInfo<SSupplyCase>& info) { return std::string(info.param.Name); });

TEST(PowerSupplies, AFolderThatIsNotThereIsMains)
{
    CScopedEnvironment supplies("ZELMORA_POWER_SUPPLY", "/nonexistent/power_supply");
    EXPECT_EQ(CurrentPowerSource(), EPowerSource::Mains);
}

}  // namespace
