// libFuzzer target for the saver's command line: the input is split at NUL
// bytes into arguments. Parsing never crashes, a usage error always says what
// was wrong and nothing else does, parsing is repeatable, and the parsed
// values stay within the ranges the host relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/command_line.h"
#include "saver/saver_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    const SCommandLine line = ParseCommandLine(arguments);
    if ((line.Mode == EHostMode::Invalid) != !line.Error.empty()) __builtin_trap();
    if (line.Width < 0 || line.Height < 0 || line.Width > 32767 || line.Height > 32767) __builtin_trap();
    if ((line.Width == 0) != (line.Height == 0)) __builtin_trap();
    const SCommandLine again = ParseCommandLine(arguments);
    if (again.Mode != line.Mode || again.Error != line.Error || again.WindowId != line.WindowId) __builtin_trap();

    if (line.Mode != EHostMode::Invalid) {
        CSaverSettings settings;
        CSaverSettings* saved = g_Settings;
        g_Settings = &settings;
        g_SettingsOverrides = line.Overrides;
        ApplySettingsOverrides();
        g_Settings = saved;
        if (line.Overrides.Folder && (settings.DownloadFromWeb || settings.Directory.empty() ||
                                      settings.Directory.back() != '/'))
            __builtin_trap();
        if (line.Overrides.ArchiveServer && line.Overrides.Folder) __builtin_trap();
    }
    return 0;
}
