// The saver's settings in the registry: written under HKEY_CURRENT_USER,
// read from HKEY_CURRENT_USER and then HKEY_LOCAL_MACHINE, strings only, at
// most 260 bytes with the terminator.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "saver/saver_settings.h"
#include "saver/saver_state.h"

namespace {

const char* const Key = "Software\\Quillfen\\Zelmora\\ScreenSaver";

// The result is dropped, so a key that does not exist is no error here.
void DeleteKey(HKEY hive) { ::RegDeleteTreeA(hive, Key); }

// Creates the key when it is missing and opens it otherwise, so several values can be put one
// after another. The size of a REG_SZ value counts the terminator, hence size() + 1: "700" is
// stored as 4 bytes.
void PutString(HKEY hive, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(hive, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// Stores a number under a name the saver keeps as text, to set up the wrong-type case.
void PutDword(HKEY hive, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(hive, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// The type and text of a value under one hive; false when it is missing.
bool GetValue(HKEY hive, const char* name, DWORD& type, std::string& text)
{
    char buffer[1024] = "";
    DWORD size = sizeof buffer;
    // RRF_RT_ANY accepts every registry type, so a test can check the type itself instead of
    // having a mismatch look like a missing value.
    if (::RegGetValueA(hive, Key, name, RRF_RT_ANY, &type, buffer, &size) != ERROR_SUCCESS) return false;
    // The size reported for a string includes its terminator, which is taken off here: "250" comes
    // back as 4 bytes and gives 3 characters. Testing size > 0 first keeps buffer[size - 1] inside
    // the buffer.
    text.assign(buffer, size > 0 && buffer[size - 1] == '\0' ? size - 1 : size);
    return true;
}

// Each test starts and ends with the key gone from both hives, so no value carries over to the
// next. Values that were under the key before the run are removed and not put back. Writing under
// HKEY_LOCAL_MACHINE normally needs an elevated process.
class RegistrySettings : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteKey(HKEY_CURRENT_USER);
        DeleteKey(HKEY_LOCAL_MACHINE);
        // The test bodies dereference g_Settings, so the globals must exist before they run.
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
    // These three start away from their defaults, so the checks below pass only if loading itself
    // puts the defaults back when the registry has nothing.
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
    // Saving leaves the machine's hive alone, and ArchiveServer is not among the values it writes
    // for the user.
    EXPECT_FALSE(GetValue(HKEY_LOCAL_MACHINE, "NumStepsPerFile", type, text));
    EXPECT_FALSE(GetValue(HKEY_CURRENT_USER, "ArchiveServer", type, text));

    // Fresh globals make sure that the values checked next come from the registry and not from
    // what was set in memory above.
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
    // Only this name is in both hives, and the user's 300 wins over the machine's 700. The
    // fallback goes value by value: the user's key now exists, yet Directory and ArchiveServer
    // still come from the machine.
    PutString(HKEY_CURRENT_USER, "NumStepsPerFile", "300");
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, "D:\\Machine\\");
    EXPECT_EQ(g_Settings->NumStepsPerFile, 300);
    EXPECT_EQ(g_Settings->ArchiveServer, "http://archive.example.org:8080");
}

TEST_F(RegistrySettings, ADwordCountsAsMissing)
{
    PutDword(HKEY_CURRENT_USER, "NumStepsPerFile", 42);
    // A zero read as a number would turn the setting off, so the default of true below shows that
    // the value was passed over.
    PutDword(HKEY_CURRENT_USER, "DownloadFromWeb", 0);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->NumStepsPerFile, 5000);
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    // A failed read must leave the caller's string as it was, which the preset text makes visible.
    std::string text = "unchanged";
    EXPECT_FALSE(ReadSetting("NumStepsPerFile", text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(RegistrySettings, TextsReadByTheirRules)
{
    // Leading blanks are skipped and digits count up to the first other character, so "12abc"
    // gives 12. A stored text without a number gives 0, not the default of 5000 that a missing
    // value gives.
    const struct {
        const char* Stored;
        std::int32_t Steps;
    } steps[] = {{"12abc", 12}, {" 42", 42}, {"-5", -5}, {"abc", 0}, {"", 0}};
    for (const auto& c : steps) {
        PutString(HKEY_CURRENT_USER, "NumStepsPerFile", c.Stored);
        LoadSaverSettings();
        EXPECT_EQ(g_Settings->NumStepsPerFile, c.Steps) << c.Stored;
    }
    // The comparison is exact in case and spelling. As a missing value would load as true, false
    // here also shows that the text was found.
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
    // One more character makes 261 bytes with the terminator. The value is then neither cut to fit
    // nor left at the directory loaded before.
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
    // Read with the wide function so that the check sees the stored UTF-16 itself, without a
    // conversion through the ANSI code page.
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quillfen\\Zelmora\\ScreenSaver", L"Directory",
                             RRF_RT_ANY, &type, stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(stored), L"C:\\Users\\\u0141ukasz\\\u661F\u7CFB\\");
    std::string text;
    // The way back must give the same UTF-8 bytes, both from ReadSetting directly and through
    // LoadSaverSettings.
    ASSERT_TRUE(ReadSetting("Directory", text));
    EXPECT_EQ(text, directory);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, directory);
}

}  // namespace
