// libFuzzer target for the settings store's file: any bytes as the store on
// disk. Reading never fails loudly; the saver's settings load within their
// bounds; writing one value keeps every other value the store held, and the
// value written reads back exactly; saving the saver's settings and loading
// them again gives the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "saver/saver_settings.h"
#include "saver/services/file_system.h"
#include "saver/services/settings_store.h"

namespace {

const char* const Names[] = {"DownloadFromWeb", "Directory", "NumStepsPerFile", "ArchiveServer", "Other"};

const std::string& StorePath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/zelmora-fuzz-settings-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        const std::string file = std::string(folder) + "/settings";
        setenv("ZELMORA_SETTINGS_FILE", file.c_str(), 1);
        g_Settings = new CSaverSettings;
        return file;
    }();
    return path;
}

bool SameValue(const SStoreValue& a, const SStoreValue& b) { return a.Type == b.Type && a.Data == b.Data; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = StorePath();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!WriteFileAtomically(path, bytes)) std::abort();

    CSettingsStore store(path);
    SStoreValue before[std::size(Names)];
    bool had[std::size(Names)];
    for (std::size_t i = 0; i < std::size(Names); ++i) had[i] = store.ReadValue(SaverSettingsKey, Names[i], before[i]);

    LoadSaverSettings();
    if (g_Settings->Directory.size() >= SettingBufferBytes || g_Settings->ArchiveServer.size() >= SettingBufferBytes)
        __builtin_trap();

    // One value written: it reads back, and nothing else changed.
    const SStoreValue written{EStoreValueType::Binary, bytes.substr(0, 64)};
    if (!store.WriteValue(SaverSettingsKey, "Other", written)) __builtin_trap();
    SStoreValue after;
    if (!store.ReadValue(SaverSettingsKey, "Other", after) || !SameValue(after, written)) __builtin_trap();
    for (std::size_t i = 0; i + 1 < std::size(Names); ++i) {
        const bool has = store.ReadValue(SaverSettingsKey, Names[i], after);
        if (has != had[i] || (has && !SameValue(after, before[i]))) __builtin_trap();
    }

    // The saver's settings survive a save and a load.
    const CSaverSettings loaded = *g_Settings;
    SaveSaverSettings();
    LoadSaverSettings();
    if (g_Settings->DownloadFromWeb != loaded.DownloadFromWeb || g_Settings->Directory != loaded.Directory ||
        g_Settings->NumStepsPerFile != loaded.NumStepsPerFile || g_Settings->ArchiveServer != loaded.ArchiveServer)
        __builtin_trap();
    return 0;
}
