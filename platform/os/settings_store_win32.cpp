// The settings store on Windows: the registry. Values are written under
// HKEY_CURRENT_USER, which every user may write; a value is read from
// HKEY_CURRENT_USER and, when it is not there, from HKEY_LOCAL_MACHINE, so
// that what an administrator or an installer set for the machine applies to
// every user who has not chosen otherwise. The store's path is unused.
//
// Strings are REG_SZ in the registry's own UTF-16 (through the wide
// functions) and UTF-8 to the store's callers. A REG_EXPAND_SZ value (such
// as "%PUBLIC%\Zelmora\", common where software is deployed) is read as a
// string with its environment variables expanded (ExpandEnvironmentStrings).
// A value the caller cannot use under HKEY_CURRENT_USER lets the one under
// HKEY_LOCAL_MACHINE apply (ReadUsableValue).
#include "saver/services/settings_store.h"

#include <windows.h>

#include <cstring>

#include "platform/os/wide_text_win32.h"

namespace {

// RegOpenKeyEx wants no final backslash.
std::string RegistryKeyPath(const std::string& key)
{
    std::string path = key;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

EStoreValueType StoreType(DWORD registryType)
{
    switch (registryType) {
    case REG_SZ:
    case REG_EXPAND_SZ: return EStoreValueType::String;
    case REG_DWORD: return EStoreValueType::Dword;
    default: return EStoreValueType::Binary;  // anything else is raw bytes to the caller
    }
}

DWORD RegistryType(EStoreValueType type)
{
    switch (type) {
    case EStoreValueType::String: return REG_SZ;
    case EStoreValueType::Dword: return REG_DWORD;
    case EStoreValueType::Binary: return REG_BINARY;
    }
    return REG_BINARY;
}

// Replaces %NAME% by the environment variable's value, as
// ExpandEnvironmentStrings does (an unknown name stays as it is). The text
// ends at its first zero. False when the result would exceed the 32,767
// characters the function allows.
bool ExpandVariables(std::wstring& text)
{
    const std::wstring source = text.c_str();
    constexpr DWORD Limit = 32767;
    std::wstring expanded(Limit + 1, L'\0');
    const DWORD n = ::ExpandEnvironmentStringsW(source.c_str(), expanded.data(), Limit + 1);
    // n counts the terminating zero; 0 is a failure, more than the buffer
    // means it did not fit.
    if (n == 0 || n > Limit + 1) return false;
    expanded.resize(n - 1);
    text = std::move(expanded);
    return true;
}

// The value under one hive; false when the key or the value is missing or
// the value is larger than the store reads.
bool ReadFromHive(HKEY hive, const std::string& key, const std::string& name, SStoreValue& value)
{
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(hive, WideFromUtf8(RegistryKeyPath(key)).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    const std::wstring wideName = WideFromUtf8(name);
    DWORD type = 0;
    DWORD size = 0;
    // A string of n characters takes 2n bytes in UTF-16 and up to 3n in
    // UTF-8; the byte bound is checked on what the store hands on.
    bool ok = ::RegQueryValueExW(handle, wideName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              size <= 2 * CSettingsStore::MaxFileBytes;
    std::string data;
    if (ok) {
        data.resize(size);
        // The value may change between the two calls; the second says how
        // much it wrote and fails when the buffer is too small.
        ok = ::RegQueryValueExW(handle, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                &size) == ERROR_SUCCESS;
        data.resize(size);
    }
    ::RegCloseKey(handle);
    if (!ok) return false;
    value.Type = StoreType(type);
    if (value.Type == EStoreValueType::String) {
        std::wstring wide(data.size() / sizeof(wchar_t), L'\0');
        if (!wide.empty()) std::memcpy(wide.data(), data.data(), wide.size() * sizeof(wchar_t));
        // A string's data normally carries its terminating zero; the store's
        // strings do not.
        if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
        if (type == REG_EXPAND_SZ && !ExpandVariables(wide)) return false;
        data = Utf8FromWide(wide);
        if (data.size() > CSettingsStore::MaxFileBytes) return false;
    } else if (data.size() > CSettingsStore::MaxFileBytes) {
        return false;
    }
    value.Data = std::move(data);
    return true;
}

}  // namespace

CSettingsStore::CSettingsStore(std::string filePath) : m_path(std::move(filePath)) {}

std::string CSettingsStore::DefaultPath() { return "HKEY_CURRENT_USER"; }

bool CSettingsStore::ReadValue(const std::string& key, const std::string& name, SStoreValue& value) const
{
    return ReadUsableValue(key, name, [](const SStoreValue&) { return true; }, value);
}

bool CSettingsStore::ReadUsableValue(const std::string& key, const std::string& name, const ValueTest& usable,
                                     SStoreValue& value) const
{
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        SStoreValue found;
        if (ReadFromHive(hive, key, name, found) && usable(found)) {
            value = std::move(found);
            return true;
        }
    }
    return false;
}

bool CSettingsStore::WriteValue(const std::string& key, const std::string& name, const SStoreValue& value)
{
    HKEY handle = nullptr;
    if (value.Data.size() > MaxFileBytes) return false;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(RegistryKeyPath(key)).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    std::string data = value.Data;
    if (value.Type == EStoreValueType::String) {
        // The text and its terminating zero, in UTF-16.
        const std::wstring wide = WideFromUtf8(value.Data);
        data.assign(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
    }
    const bool ok = ::RegSetValueExW(handle, WideFromUtf8(name).c_str(), 0, RegistryType(value.Type),
                                     reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())) ==
                    ERROR_SUCCESS;
    ::RegCloseKey(handle);
    return ok;
}

bool CSettingsStore::WriteValues(const std::string& key,
                                 const std::vector<std::pair<std::string, SStoreValue>>& values)
{
    bool ok = true;
    for (const auto& [name, value] : values) ok = WriteValue(key, name, value) && ok;
    return ok;
}
