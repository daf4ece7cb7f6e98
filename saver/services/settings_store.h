// A small typed key/value store: the registry on Windows
// (platform/os/settings_store_win32.cpp: values written under
// HKEY_CURRENT_USER, read from HKEY_CURRENT_USER and then HKEY_LOCAL_MACHINE;
// the path is unused), and elsewhere a text file that stands in for it
// (platform/os/settings_store.cpp, below).
//
// Values live under key paths such as "Software\Quillfen\Zelmora\ScreenSaver\"
// and keep their type (a string, a 32-bit number, raw bytes...), so callers can
// tell a string value from a value of another type exactly as with registry
// values. Key paths and value names compare without regard to ASCII case, and
// a final backslash of a key path does not matter.
//
// The store is one text file, by default "zelmora/settings" in the user's XDG
// config folder ($XDG_CONFIG_HOME, default ~/.config); the environment
// variable ZELMORA_SETTINGS_FILE names another file (tests use it). Every write
// goes to a temporary file in the same folder that is then renamed over the
// store, so a crash or a full disk never leaves a half-written store. A store
// that cannot be parsed reads as missing values (line by line: a damaged line
// loses only its own value); it never stops the program.
//
// File layout (one value per line, bytes escaped as \\ \" \n \r \t \xHH):
//   ; Zelmora settings store 1
//   [Software\Quillfen\Zelmora\ScreenSaver\]
//   "Directory"=sz:"/home/me/systems/"
//   "NumStepsPerFile"=dword:00001388
//   "Blob"=binary:00ff10
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class EStoreValueType {
    String,      // text; the registry's REG_SZ, and REG_EXPAND_SZ read with its variables expanded
    Dword,       // 32-bit number stored as 4 little-endian bytes; REG_DWORD
    Binary,      // raw bytes; REG_BINARY
};

struct SStoreValue {
    EStoreValueType Type = EStoreValueType::String;
    std::string Data;  // the value's bytes (for String: the text, no terminator)
};

class CSettingsStore {
public:
    // Files larger than this are not read: they count as damaged.
    static constexpr std::size_t MaxFileBytes = 1 << 20;

    // A store kept in filePath (created on the first write).
    explicit CSettingsStore(std::string filePath);

    // ZELMORA_SETTINGS_FILE when set and not empty, else
    // $XDG_CONFIG_HOME/zelmora/settings (XDG_CONFIG_HOME default ~/.config).
    static std::string DefaultPath();

    const std::string& GetPath() const { return m_path; }

    // True and the value when the key holds a value of that name.
    bool ReadValue(const std::string& key, const std::string& name, SStoreValue& value) const;

    // The caller's test of whether it can use a value (its type, its size).
    using ValueTest = std::function<bool(const SStoreValue&)>;

    // As ReadValue, but a value that usable refuses counts as missing: on
    // Windows the machine's value (HKEY_LOCAL_MACHINE) is read in its place,
    // so a user's value of the wrong type never hides the machine default.
    bool ReadUsableValue(const std::string& key, const std::string& name, const ValueTest& usable,
                         SStoreValue& value) const;

    // Stores the value (replacing one of the same name), creating the key and
    // the store's folder when needed. False when the store could not be
    // written; the file on disk is then the one from before the call.
    bool WriteValue(const std::string& key, const std::string& name, const SStoreValue& value);

    // Stores several values of one key. The settings file takes them in one
    // write: afterwards it holds all of them or, when the write failed, none
    // of them. (The Windows registry sets them one by one.)
    bool WriteValues(const std::string& key, const std::vector<std::pair<std::string, SStoreValue>>& values);

private:
    struct SEntry {
        std::string Key;
        std::string Name;
        SStoreValue Value;
    };
    // The text of a store holding the entries, and the entries of a text.
    static std::string Format(const std::vector<SEntry>& entries);
    static std::vector<SEntry> Parse(const std::string& text);
    std::vector<SEntry> Load() const;

    std::string m_path;
};
