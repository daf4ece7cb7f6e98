// The power source from the power-supply class in sysfs.
//
// Each entry of /sys/class/power_supply is a folder with one-line files:
// "type" (Mains, USB, Wireless, Battery, UPS...), "scope" (System, or Device
// for the battery of a mouse or a headset), "online" for chargers and
// "status" (Charging, Discharging, Full...) for batteries. The machine runs
// on battery when it has a battery of its own, no charger is online, and a
// charger is known to be offline or the battery is discharging; anything
// else (a desktop, a machine that says nothing) is mains.
#include "saver/services/power_source.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

constexpr const char* SupplyFolder = "/sys/class/power_supply";
constexpr int MaxSupplies = 64;         // more entries than any machine has are not read
constexpr std::size_t MaxLineBytes = 64;

// The first line of a sysfs file, without its line end; "" when it cannot be read.
std::string ReadLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in) return "";
    char buffer[MaxLineBytes + 1] = "";
    in.getline(buffer, sizeof buffer);
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

EPowerSource CurrentPowerSource()
{
    const char* overridden = std::getenv("ZELMORA_POWER_SUPPLY");
    const std::filesystem::path folder = overridden && *overridden ? overridden : SupplyFolder;
    bool chargerOnline = false, chargerOffline = false, battery = false, discharging = false;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    int seen = 0;
    for (; !error && entries != std::filesystem::directory_iterator() && seen < MaxSupplies;
         entries.increment(error), ++seen) {
        const std::filesystem::path supply = entries->path();
        if (ReadLine(supply / "scope") == "Device") continue;
        const std::string type = ReadLine(supply / "type");
        if (type.empty() || type == "UPS") continue;
        if (type == "Battery") {
            battery = true;
            if (ReadLine(supply / "status") == "Discharging") discharging = true;
            continue;
        }
        const std::string online = ReadLine(supply / "online");
        if (online == "1" || online == "2") chargerOnline = true;  // 2: online, not charging (USB PD)
        else if (online == "0") chargerOffline = true;
    }
    return battery && !chargerOnline && (chargerOffline || discharging) ? EPowerSource::Battery : EPowerSource::Mains;
}
