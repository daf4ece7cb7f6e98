// The saver's settings in the registry: written under HKEY_CURRENT_USER,
// read from HKEY_CURRENT_USER and then HKEY_LOCAL_MACHINE; strings (REG_SZ,
// and REG_EXPAND_SZ expanded) of at most 260 characters with the
// terminator, and REG_DWORD where a number means something. A user's value
// that cannot be read lets the machine's apply.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "saver/saver_settings.h"
#include "saver/saver_state.h"

namespace {

// PutValue and the Unicode test spell the same path as wide literals, so all three must change
// together.
const char* const Key = "Software\\Quillfen\\Zelmora\\ScreenSaver";

// The result is ignored, so a key that does not exist is no error; the key goes with all its
// values and subkeys.
void DeleteKey(HKEY hive) { ::RegDeleteTreeA(hive, Key); }

// Stores through the narrow function, which takes the text to be in the ANSI code page, so the
// callers pass plain ASCII. A failed ASSERT leaves only this helper, not the test that called it.
void PutString(HKEY hive, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(hive, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// A value of any type with exactly these bytes (the wide function, so that
// string data is taken as UTF-16 as it stands).
void PutValue(HKEY hive, const char* name, DWORD type, const std::string& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(hive, L"Software\\Quillfen\\Zelmora\\ScreenSaver", 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring wideName(name, name + std::string(name).size());
    // No terminator is added and the size is not checked against the type, which lets a case store
    // a REG_DWORD of 2 bytes.
    ASSERT_EQ(::RegSetValueExW(key, wideName.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// A wide text's bytes with its terminating zero, as REG_SZ and REG_EXPAND_SZ
// hold it.
std::string WideBytes(const std::wstring& text)
{
    // The zero that c_str() guarantees is copied too: L"77" gives (2 + 1) * 2 = 6 bytes.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

std::string Utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The type and text of a value under one hive; false when it is missing.
bool GetValue(HKEY hive, const char* name, DWORD& type, std::string& text)
{
    char buffer[1024] = "";
    DWORD size = sizeof buffer;
    if (::RegGetValueA(hive, Key, name, RRF_RT_ANY, &type, buffer, &size) != ERROR_SUCCESS) return false;
    // A string's size includes its terminator, which is dropped here: "250" comes back as 4 bytes
    // and leaves 3.
    text.assign(buffer, size > 0 && buffer[size - 1] == '\0' ? size - 1 : size);
    return true;
}

// Starts each test with the key gone from both hives and with new globals, so that no value passes
// from one test to the next. The tests write under HKEY_LOCAL_MACHINE, which takes administrator
// rights, and whatever the key held before a run is not restored.
class RegistrySettings : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteKey(HKEY_CURRENT_USER);
        DeleteKey(HKEY_LOCAL_MACHINE);
        CreateGlobals();
    }
    void TearDown() override
    {
        ReleaseGlobals();
        DeleteKey(HKEY_CURRENT_USER);
        DeleteKey(HKEY_LOCAL_MACHINE);
    }
};

TEST_F(RegistrySettings, NoKeyGivesTheDefaults)
{
    // Values unlike the defaults, so that the checks below show loading puts the defaults back
    // rather than leaving the fields alone.
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = "X";
    g_Settings->NumStepsPerFile = 1;
    LoadSaverSettings();
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, "");
    EXPECT_EQ(g_Settings->NumStepsPerFile, 5000);
    EXPECT_EQ(g_Settings->ArchiveServer, DefaultArchiveServer);
}

TEST_F(RegistrySettings, SavingWritesStringsUnderTheCurrentUserOnly)
{
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = "C:\\Systems\\";
    g_Settings->NumStepsPerFile = 250;
    SaveSaverSettings();
    DWORD type = 0;
    std::string text;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, "DownloadFromWeb", type, text));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text, "false");
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, "Directory", type, text));
    EXPECT_EQ(text, "C:\\Systems\\");
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, "NumStepsPerFile", type, text));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text, "250");
    EXPECT_FALSE(GetValue(HKEY_LOCAL_MACHINE, "NumStepsPerFile", type, text));
    // Saving does not store ArchiveServer, so a later load still takes it from the machine or the
    // default.
    EXPECT_FALSE(GetValue(HKEY_CURRENT_USER, "ArchiveServer", type, text));

    // New globals lose the values set above, so those checked next can only come from the
    // registry.
    ReleaseGlobals();
    CreateGlobals();
    LoadSaverSettings();
    EXPECT_FALSE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, "C:\\Systems\\");
    EXPECT_EQ(g_Settings->NumStepsPerFile, 250);
}

TEST_F(RegistrySettings, TheMachineValueAppliesWhereTheUserHasNone)
{
    PutString(HKEY_LOCAL_MACHINE, "Directory", "D:\\Machine\\");
    PutString(HKEY_LOCAL_MACHINE, "NumStepsPerFile", "700");
    PutString(HKEY_LOCAL_MACHINE, "ArchiveServer", "http://archive.example.org:8080");
    // Each value is looked up by itself: the user's 300 beats the machine's 700, while Directory
    // still falls through to the machine.
    PutString(HKEY_CURRENT_USER, "NumStepsPerFile", "300");
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, "D:\\Machine\\");
    EXPECT_EQ(g_Settings->NumStepsPerFile, 300);
    EXPECT_EQ(g_Settings->ArchiveServer, "http://archive.example.org:8080");
}

// Each type a user's value may have, over a valid machine value: what can
// be read wins, what cannot lets the machine's value apply.
TEST_F(RegistrySettings, UserValueTypesOverTheMachineValue)
{
    // The length is given because the bytes hold zeros, at which a plain literal would end. 0x2a
    // comes first as the low byte, giving 42.
    const std::string dword42("\x2a\0\0\0", 4);
    const std::string dword0("\0\0\0\0", 4);
    const std::string qword42("\x2a\0\0\0\0\0\0\0", 8);
    wchar_t publicFolder[MAX_PATH] = L"";
    ASSERT_GT(::GetEnvironmentVariableW(L"PUBLIC", publicFolder, MAX_PATH), 0u);
    // U+0141 has no place in code page 1252, so an expansion through narrow functions there would
    // lose it; the expected text holds it as the UTF-8 bytes C5 81.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"ZELMORA_TEST_USER", L"\u0141ukasz"));
    // Kept in a variable because the case below holds only a pointer to its characters.
    const std::string expandedPublic = Utf8(publicFolder) + "\\Zelmora\\";
    struct SCase {
        const char* Name;  // what the user's value is
        const char* Value;
        DWORD Type;
        std::string Bytes;
        const char* Expected;  // the setting's text afterwards ("machine": the machine's)
    };
    // 260 characters and the terminator make 261, one over the limit.
    const std::string tooLong = WideBytes(std::wstring(260, L'd'));
    // A number counts only where the setting has a use for one: REG_DWORD 42 reads as "42" for
    // NumStepsPerFile, and 0 as "false" for DownloadFromWeb, but for Directory and ArchiveServer a
    // REG_DWORD is passed over.
    const SCase cases[] = {
        {"Directory as REG_SZ", "Directory", REG_SZ, WideBytes(L"C:\\Mine\\"), "C:\\Mine\\"},
        {"Directory as REG_EXPAND_SZ", "Directory", REG_EXPAND_SZ, WideBytes(L"%PUBLIC%\\Zelmora\\"),
         expandedPublic.c_str()},
        {"Directory as REG_EXPAND_SZ, a variable outside the code page", "Directory", REG_EXPAND_SZ,
         WideBytes(L"C:\\%ZELMORA_TEST_USER%\\"), "C:\\\xC5\x81ukasz\\"},
        {"Directory as REG_EXPAND_SZ, an unknown variable stays", "Directory", REG_EXPAND_SZ,
         WideBytes(L"C:\\%ZELMORA_NO_SUCH%\\"), "C:\\%ZELMORA_NO_SUCH%\\"},
        {"Directory as REG_DWORD", "Directory", REG_DWORD, dword42, "machine"},
        {"Directory as REG_BINARY", "Directory", REG_BINARY, "C:\\Bytes\\", "machine"},
        {"Directory as REG_MULTI_SZ", "Directory", REG_MULTI_SZ, WideBytes(L"C:\\A\\") + std::string(2, '\0'),
         "machine"},
        {"Directory too long", "Directory", REG_SZ, tooLong, "machine"},
        {"NumStepsPerFile as REG_DWORD", "NumStepsPerFile", REG_DWORD, dword42, "42"},
        {"NumStepsPerFile as REG_EXPAND_SZ", "NumStepsPerFile", REG_EXPAND_SZ, WideBytes(L"77"), "77"},
        {"NumStepsPerFile as REG_QWORD", "NumStepsPerFile", REG_QWORD, qword42, "machine"},
        {"NumStepsPerFile as a REG_DWORD of 2 bytes", "NumStepsPerFile", REG_DWORD, std::string("\x2a\0", 2), "machine"},
        {"NumStepsPerFile as REG_BINARY", "NumStepsPerFile", REG_BINARY, dword42, "machine"},
        {"DownloadFromWeb as REG_DWORD 0", "DownloadFromWeb", REG_DWORD, dword0, "false"},
        {"DownloadFromWeb as REG_DWORD 1", "DownloadFromWeb", REG_DWORD, std::string("\x01\0\0\0", 4), "true"},
        {"DownloadFromWeb as REG_BINARY", "DownloadFromWeb", REG_BINARY, "true", "machine"},
        {"ArchiveServer as REG_DWORD", "ArchiveServer", REG_DWORD, dword42, "machine"},
    };
    const struct {
        const char* Name;
        const char* Text;
    } machine[] = {{"Directory", "D:\\Machine\\"},
                   {"NumStepsPerFile", "700"},
                   {"DownloadFromWeb", "true"},
                   {"ArchiveServer", "http://archive.example.org"}};
    for (const SCase& c : cases) {
        DeleteKey(HKEY_CURRENT_USER);
        const char* machineText = nullptr;
        for (const auto& m : machine) {
            PutString(HKEY_LOCAL_MACHINE, m.Name, m.Text);
            if (std::string(m.Name) == c.Value) machineText = m.Text;
        }
        // Catches a case naming a setting that the machine table lacks, before the null pointer is
        // made into a string.
        ASSERT_NE(machineText, nullptr) << c.Name;
        PutValue(HKEY_CURRENT_USER, c.Value, c.Type, c.Bytes);
        // A marker that shows up in the comparison if ReadSetting leaves the text alone.
        std::string text = "(nothing)";
        EXPECT_TRUE(ReadSetting(c.Value, text)) << c.Name;
        EXPECT_EQ(text, std::string(c.Expected) == "machine" ? std::string(machineText) : std::string(c.Expected))
            << c.Name;
    }

    // Neither readable: the default.
    DeleteKey(HKEY_CURRENT_USER);
    PutValue(HKEY_CURRENT_USER, "NumStepsPerFile", REG_BINARY, dword42);
    // Overwrites the 700 that the loop left in the machine's key, which would otherwise apply.
    PutValue(HKEY_LOCAL_MACHINE, "NumStepsPerFile", REG_QWORD, qword42);
    PutValue(HKEY_CURRENT_USER, "DownloadFromWeb", REG_DWORD, dword0);
    // The user's key was deleted above, so Directory comes from the machine, whose REG_EXPAND_SZ
    // is expanded as well.
    PutValue(HKEY_LOCAL_MACHINE, "Directory", REG_EXPAND_SZ, WideBytes(L"%PUBLIC%\\Zelmora\\"));
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->NumStepsPerFile, 5000);
    EXPECT_FALSE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, expandedPublic);
    ::SetEnvironmentVariableW(L"ZELMORA_TEST_USER", nullptr);
}

TEST_F(RegistrySettings, TextsReadByTheirRules)
{
    // Blanks before the number and text after it are skipped, and a sign is taken. Text without
    // digits gives 0 and not the default 5000, since the value itself was readable.
    const struct {
        const char* Stored;
        std::int32_t Steps;
    } steps[] = {{"12abc", 12}, {" 42", 42}, {"-5", -5}, {"abc", 0}, {"", 0}};
    for (const auto& c : steps) {
        PutString(HKEY_CURRENT_USER, "NumStepsPerFile", c.Stored);
        LoadSaverSettings();
        EXPECT_EQ(g_Settings->NumStepsPerFile, c.Steps) << c.Stored;
    }
    // These all read as false although the default is true: neither another case nor another word
    // for yes is accepted.
    for (const char* notTrue : {"True", "1", "yes", "TRUE"}) {
        PutString(HKEY_CURRENT_USER, "DownloadFromWeb", notTrue);
        LoadSaverSettings();
        EXPECT_FALSE(g_Settings->DownloadFromWeb) << notTrue;
    }
}

TEST_F(RegistrySettings, ADirectoryMustFitTheReadBuffer)
{
    const std::string fits(259, 'd');  // with its terminator, 260 bytes
    PutString(HKEY_CURRENT_USER, "Directory", fits);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, fits);
    // One character more takes 261 bytes. The value is not cut to fit but passed over, and with no
    // machine value Directory goes back to its default.
    PutString(HKEY_CURRENT_USER, "Directory", fits + "d");
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, "");
}

TEST_F(RegistrySettings, StringsOutsideTheAnsiCodePageAreStoredAsUnicode)
{
    // "C:\Users\Łukasz\星系\": UTF-8 inside, UTF-16 REG_SZ in the registry.
    const std::string directory = "C:\\Users\\\xC5\x81ukasz\\\xE6\x98\x9F\xE7\xB3\xBB\\";
    ASSERT_TRUE(WriteSetting("Directory", directory));
    wchar_t stored[300] = L"";
    DWORD size = sizeof stored;
    DWORD type = 0;
    // Read with the wide function, so that no code page conversion comes between the stored text
    // and the check.
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quillfen\\Zelmora\\ScreenSaver", L"Directory",
                             RRF_RT_ANY, &type, stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(stored), L"C:\\Users\\\u0141ukasz\\\u661F\u7CFB\\");
    std::string text;
    ASSERT_TRUE(ReadSetting("Directory", text));
    EXPECT_EQ(text, directory);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, directory);
}

}  // namespace
