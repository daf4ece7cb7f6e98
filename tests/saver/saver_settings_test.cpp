/*
 * Checks how settings pass between three places: the store file, the global g_Settings object and
 * the overrides in g_SettingsOverrides. A test typically puts typed values into the store, calls
 * LoadSaverSettings and compares g_Settings; the saving tests go the other way and read the raw
 * values back. Overrides are laid over the loaded values by ApplySettingsOverrides, which
 * therefore has to run after the load, and the store is then checked to be unchanged. The
 * parameterised suites cover how text and numbers are understood, including wrong types, odd
 * spelling and values out of range.
 */
#include <gtest/gtest.h>

#include "saver/saver_settings.h"
#include "saver/services/settings_store.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// Each test has its own store file and a fresh settings object.
class SaverSettings : public testing::Test {
protected:
    // The environment variable leads the functions under test to the same path that Store and
    // Stored open directly. Nothing is written here, so a test that stores nothing runs without a
    // store.
    SaverSettings() : m_env("ZELMORA_SETTINGS_FILE", m_folder / "settings") { g_Settings = new CSaverSettings; }
    // The overrides are global too, so they are cleared here or they would reach the next test.
    // Deleting a null g_Settings does no harm, which lets a test drop the object early.
    ~SaverSettings() override
    {
        delete g_Settings;
        g_Settings = nullptr;
        g_SettingsOverrides = {};
    }

    // Goes through CSettingsStore rather than WriteSetting so that a test can choose the type,
    // even one that does not suit the setting. A failed ASSERT_TRUE leaves only this helper; the
    // test itself runs on, marked as failed.
    void Store(const char* name, EStoreValueType type, const std::string& data)
    {
        ASSERT_TRUE(CSettingsStore(m_folder / "settings").WriteValue(SaverSettingsKey, name, {type, data}));
    }
    void StoreText(const char* name, const std::string& text) { Store(name, EStoreValueType::String, text); }
    // The preset value comes back when there is nothing to read, so comparing Data with
    // "(missing)" is how the tests show that a setting was never stored.
    SStoreValue Stored(const char* name)
    {
        SStoreValue v{EStoreValueType::Binary, "(missing)"};
        CSettingsStore(m_folder / "settings").ReadValue(SaverSettingsKey, name, v);
        return v;
    }

    // Must be declared before m_env, whose initialiser uses the folder's path. Destruction runs
    // the other way round: the variable is restored first, then the folder is removed.
    CTempFolder m_folder;
    CScopedEnvironment m_env;
};

TEST_F(SaverSettings, NoStoreGivesTheDefaults)
{
    // Values other than the defaults come first, so that the checks below can pass only if loading
    // puts the defaults in place, even with no store to read.
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = "/x/";
    g_Settings->NumStepsPerFile = 1;
    g_Settings->Files.Add("/x/a.zlm");
    LoadSaverSettings();
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, "");
    EXPECT_EQ(g_Settings->NumStepsPerFile, 5000);
    EXPECT_EQ(g_Settings->ArchiveServer, DefaultArchiveServer);
    EXPECT_EQ(g_Settings->Files.GetSize(), 1u);  // not touched
}

struct SDownloadCase {
    const char* Text;
    bool Expected;
};
// WithParamInterface adds GetParam() to the existing fixture without bringing in a second
// testing::Test base.
class DownloadFromWebText : public SaverSettings, public testing::WithParamInterface<SDownloadCase> {};

TEST_P(DownloadFromWebText, IsTrueOnlyForExactlyTrue)
{
    StoreText("DownloadFromWeb", GetParam().Text);
    // Starts from the opposite of the expected value, so a load that left the field alone would
    // fail.
    g_Settings->DownloadFromWeb = !GetParam().Expected;
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->DownloadFromWeb, GetParam().Expected);
}

// The match is exact in case and spacing. Empty text is a stored value and gives false, whereas a
// missing value gives the default, true.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadFromWebText, testing::Values(
    SDownloadCase{"true", true}, SDownloadCase{"True", false}, SDownloadCase{"TRUE", false},
    SDownloadCase{"1", false}, SDownloadCase{"yes", false}, SDownloadCase{"true ", false},
    SDownloadCase{"", false}, SDownloadCase{"false", false}));

struct SStepsCase {
    const char* Text;
    std::int32_t Expected;
};
class NumStepsPerFileText : public SaverSettings, public testing::WithParamInterface<SStepsCase> {};

TEST_P(NumStepsPerFileText, ReadsTheLeadingInteger)
{
    StoreText("NumStepsPerFile", GetParam().Text);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->NumStepsPerFile, GetParam().Expected);
    // The parser is also checked on its own, so a failure here tells a parsing error from one in
    // loading.
    EXPECT_EQ(LeadingInteger(GetParam().Text), GetParam().Expected);
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// no digit: "12abc" gives 12 and "1.5e3" gives 1. In "- 5" the space follows the sign, so no
// digits are found and the result is 0. Numbers beyond 32 bits stop at the nearest limit instead
// of wrapping. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an
// int.
INSTANTIATE_TEST_SUITE_P(Cases, NumStepsPerFileText, testing::Values(
    SStepsCase{"12abc", 12}, SStepsCase{" 42", 42}, SStepsCase{"\t\n 7", 7}, SStepsCase{"-5", -5},
    SStepsCase{"+8", 8}, SStepsCase{"abc", 0}, SStepsCase{"", 0}, SStepsCase{"- 5", 0},
    SStepsCase{"2147483647", 2147483647}, SStepsCase{"99999999999999999999", 2147483647},
    SStepsCase{"-2147483648", -2147483647 - 1}, SStepsCase{"-99999999999", -2147483647 - 1},
    SStepsCase{"1.5e3", 1}));

// A 32-bit number (the registry's REG_DWORD, as deployment tools write
// switches and counts) is read where the setting's meaning allows one; any
// other type counts as missing.
TEST_F(SaverSettings, NumbersAreReadWhereTheirMeaningAllows)
{
    // The length is given because the bytes contain zeros, at which a plain literal would end. The
    // lowest byte comes first: 64 00 00 00 is 100, and fe ff ff ff is -2 as a signed number.
    const std::string hundred("\x64\0\0\0", 4);
    const std::string zero("\0\0\0\0", 4);
    const std::string minusTwo("\xfe\xff\xff\xff", 4);
    struct SCase {
        const char* Name;
        EStoreValueType Type;
        std::string Data;
        bool Download;
        const char* Directory;
        std::int32_t Steps;
    };
    // Each row replaces one value and lists what all three settings should then be. A number
    // switches DownloadFromWeb off when it is 0 and on otherwise. Binary data is not interpreted
    // even when its bytes would make sense: "false" leaves the default true, and the four bytes of
    // 100 leave 5000.
    const SCase cases[] = {
        {"NumStepsPerFile", EStoreValueType::Dword, hundred, true, "", 100},
        {"NumStepsPerFile", EStoreValueType::Dword, minusTwo, true, "", -2},
        {"NumStepsPerFile", EStoreValueType::Binary, hundred, true, "", 5000},
        {"DownloadFromWeb", EStoreValueType::Dword, zero, false, "", 5000},
        {"DownloadFromWeb", EStoreValueType::Dword, hundred, true, "", 5000},
        {"DownloadFromWeb", EStoreValueType::Binary, "false", true, "", 5000},
        {"Directory", EStoreValueType::Dword, hundred, true, "", 5000},  // a number is no folder
        {"Directory", EStoreValueType::Binary, "/x/", true, "", 5000},
    };
    for (const SCase& c : cases) {
        // The store file lasts for the whole loop, so all three values are written afresh, or a
        // row would inherit what an earlier one stored. The row's own value has to come last, as
        // it overwrites one of these.
        Store("DownloadFromWeb", EStoreValueType::String, "true");
        Store("Directory", EStoreValueType::String, "");
        Store("NumStepsPerFile", EStoreValueType::String, "5000");
        Store(c.Name, c.Type, c.Data);
        LoadSaverSettings();
        EXPECT_EQ(g_Settings->DownloadFromWeb, c.Download) << c.Name << " " << c.Data.size();
        EXPECT_EQ(g_Settings->Directory, c.Directory) << c.Name;
        EXPECT_EQ(g_Settings->NumStepsPerFile, c.Steps) << c.Name << " " << c.Data.size();
    }
}

TEST_F(SaverSettings, DirectoryMustFitTheReadBuffer)
{
    const std::string fits = "/" + std::string(257, 'd') + "/";  // 259 bytes and the terminator
    StoreText("Directory", fits);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, fits);

    // A text that is too long is dropped, not cut. The field still holds the fitting path from the
    // first load, so the empty result shows that the second load reset it.
    StoreText("Directory", fits + "x");  // 260 bytes: too long
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, "");
}

TEST_F(SaverSettings, TheReadBufferCountsCharactersNotBytes)
{
    // 259 characters of which 128 take two bytes each ("ł"): 387 bytes.
    std::string fits = "/";
    for (int i = 0; i < 128; ++i) fits += "\xC5\x82";
    fits += std::string(129, 'd') + "/";
    // Confirms the test's own sum, 1 + 128 + 129 + 1 = 259 characters, before the limit is tried
    // with it.
    ASSERT_EQ(SettingTextLength(fits), 259u);
    StoreText("Directory", fits);
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, fits);

    StoreText("Directory", fits + "\xE6\x98\x9F");  // one more character, of three bytes: too long
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Directory, "");
}

TEST(SettingTextLength, CountsUtf8CharactersAndOtherTextByTheByte)
{
    struct SCase {
        std::string Text;
        std::size_t Length;
    };
    // Text that is not valid UTF-8 is counted by the byte, so the result is defined for any input.
    // In the first path, 9 characters up to the last backslash, 1 for the two-byte letter and 5
    // more make 15, from 16 bytes.
    const SCase cases[] = {
        {"", 0},
        {"C:\\Users\\\xC5\x81ukasz", 15},           // "Ł": two bytes, one character
        {"\xE6\x98\x9F\xE7\xB3\xBB", 2},              // two CJK characters
        {"\xF0\x9F\x8C\x8D", 1},                      // one character outside the BMP
        {"caf\xE9", 4},                                // Windows-1252, not UTF-8: by the byte
        {"\xC5", 1},                                   // a lead byte cut short
        {std::string("a\0b", 3), 3},                   // a zero counts as it takes room in the buffer
    };
    for (const SCase& c : cases) EXPECT_EQ(SettingTextLength(c.Text), c.Length) << c.Text;
}

TEST_F(SaverSettings, ReadSettingLeavesTheTextAloneWhenMissing)
{
    std::string text = "unchanged";
    EXPECT_FALSE(ReadSetting("Directory", text));
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(WriteSetting("Directory", "/a/"));
    // The name differs in case from the one written, and is still found: setting names are matched
    // without regard to case.
    EXPECT_TRUE(ReadSetting("directory", text));
    EXPECT_EQ(text, "/a/");
}

TEST_F(SaverSettings, SaveStoresThreeStrings)
{
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = "/home/me/systems/";
    g_Settings->NumStepsPerFile = 250;
    // Changed only to show that saving leaves it out; see the "(missing)" check below.
    g_Settings->ArchiveServer = "http://elsewhere";
    SaveSaverSettings();
    for (const auto& [name, text] : {std::pair{"DownloadFromWeb", "false"}, std::pair{"Directory", "/home/me/systems/"},
                                     std::pair{"NumStepsPerFile", "250"}}) {
        const SStoreValue v = Stored(name);
        EXPECT_EQ(v.Type, EStoreValueType::String) << name;
        EXPECT_EQ(v.Data, text) << name;
    }
    EXPECT_EQ(Stored("ArchiveServer").Data, "(missing)");

    g_Settings->DownloadFromWeb = true;
    g_Settings->NumStepsPerFile = -7;
    SaveSaverSettings();
    EXPECT_EQ(Stored("DownloadFromWeb").Data, "true");
    EXPECT_EQ(Stored("NumStepsPerFile").Data, "-7");

    *g_Settings = CSaverSettings();
    // The stored value equals the default, true, so the field is turned to false first; otherwise
    // the check would pass without a load.
    g_Settings->DownloadFromWeb = false;
    LoadSaverSettings();
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, "/home/me/systems/");
    EXPECT_EQ(g_Settings->NumStepsPerFile, -7);
}

TEST_F(SaverSettings, ArchiveServerIsReadFromTheStore)
{
    // Put into the store directly, since SaveSaverSettings does not write this setting.
    StoreText("ArchiveServer", "http://127.0.0.1:8080");
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->ArchiveServer, "http://127.0.0.1:8080");
}

TEST_F(SaverSettings, OverridesApplyWithoutBeingStored)
{
    StoreText("DownloadFromWeb", "true");
    // Naming a folder also turns downloading off, against the stored "true", and the missing final
    // "/" is added, which gives "/srv/systems/".
    g_SettingsOverrides.Folder = "/srv/systems";
    g_SettingsOverrides.FramesPerSystem = 12;
    LoadSaverSettings();
    ApplySettingsOverrides();
    EXPECT_FALSE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, "/srv/systems/");
    EXPECT_EQ(g_Settings->NumStepsPerFile, 12);
    EXPECT_EQ(Stored("DownloadFromWeb").Data, "true");
    EXPECT_EQ(Stored("Directory").Data, "(missing)");

    // Clears the folder override first, because the opposite case follows: naming an archive
    // server turns downloading on against a stored "false".
    g_SettingsOverrides = {};
    g_SettingsOverrides.ArchiveServer = "http://127.0.0.1:9";
    StoreText("DownloadFromWeb", "false");
    LoadSaverSettings();
    ApplySettingsOverrides();
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->ArchiveServer, "http://127.0.0.1:9");
}

// What each choice setting reads from each kind of stored value.
struct SChoiceCase {
    const char* Name;
    EStoreValueType Type;
    std::string Data;
    int Expected;  // the choice's position; 0 is the default
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of SChoiceCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const SChoiceCase& c, std::ostream* os) { *os << c.Name << "=" << c.Data; }
class ChoiceValue : public SaverSettings, public testing::WithParamInterface<SChoiceCase> {};

TEST_P(ChoiceValue, ReadsTheWordOrTheDefault)
{
    const SChoiceCase& c = GetParam();
    const SChoiceSetting* setting = nullptr;
    // Keeps the address of the entry, so ChoiceSettings() has to hand out a table that outlives
    // the loop.
    for (const SChoiceSetting& s : ChoiceSettings())
        if (std::string(s.ValueName) == c.Name) setting = &s;
    // Stops the test on a name that is not in the table, before the pointer is used.
    ASSERT_NE(setting, nullptr);
    Store(c.Name, c.Type, c.Data);
    // Start from a value that is neither the default nor the expected one.
    setting->Set(*g_Settings, c.Expected == 1 ? 0 : 1);
    if (c.Expected == 0) setting->Set(*g_Settings, 1);
    LoadSaverSettings();
    EXPECT_EQ(setting->Get(*g_Settings), c.Expected);
}

const std::string Dword7("\x07\0\0\0", 4);
// A choice is recognised only by its exact word in a string value. Digits do not select by
// position: "2" for Monitors gives 0, not the position of "different". Unlike NumStepsPerFile, a
// choice does not accept a 32-bit number either, so a Dword of 1 also gives the default, as do
// binary data and overlong text.
INSTANTIATE_TEST_SUITE_P(Cases, ChoiceValue, testing::Values(
    SChoiceCase{"Monitors", EStoreValueType::String, "each", 0},
    SChoiceCase{"Monitors", EStoreValueType::String, "span", 1},
    SChoiceCase{"Monitors", EStoreValueType::String, "different", 2},
    SChoiceCase{"Monitors", EStoreValueType::String, "main", 3},
    SChoiceCase{"Monitors", EStoreValueType::String, "Span", 0},
    SChoiceCase{"Monitors", EStoreValueType::String, "span ", 0},
    SChoiceCase{"Monitors", EStoreValueType::String, "2", 0},
    SChoiceCase{"Monitors", EStoreValueType::String, "-1", 0},
    SChoiceCase{"Monitors", EStoreValueType::String, "", 0},
    SChoiceCase{"Monitors", EStoreValueType::String, std::string("span\0x", 6), 1},  // a string ends at its zero
    SChoiceCase{"Monitors", EStoreValueType::Dword, std::string("\x01\0\0\0", 4), 0},
    SChoiceCase{"Monitors", EStoreValueType::Binary, "span", 0},
    SChoiceCase{"Order", EStoreValueType::String, "turn", 0},
    SChoiceCase{"Order", EStoreValueType::String, "shuffle", 1},
    SChoiceCase{"Order", EStoreValueType::String, "continue", 2},
    SChoiceCase{"Order", EStoreValueType::String, "random", 0},
    SChoiceCase{"Order", EStoreValueType::String, "7", 0},
    SChoiceCase{"Order", EStoreValueType::Dword, std::string("\x02\0\0\0", 4), 0},
    SChoiceCase{"StatusLine", EStoreValueType::String, "shown", 0},
    SChoiceCase{"StatusLine", EStoreValueType::String, "hidden", 1},
    SChoiceCase{"StatusLine", EStoreValueType::String, "false", 0},
    SChoiceCase{"StatusLine", EStoreValueType::Binary, "hidden", 0},
    SChoiceCase{"BatteryFrameRate", EStoreValueType::String, "half", 0},
    SChoiceCase{"BatteryFrameRate", EStoreValueType::String, "full", 1},
    SChoiceCase{"BatteryFrameRate", EStoreValueType::String, "FULL", 0},
    SChoiceCase{"BatteryFrameRate", EStoreValueType::String, std::string(300, 'f'), 0},
    SChoiceCase{"BatteryFrameRate", EStoreValueType::Dword, std::string("\x01\0\0\0", 4), 0}));

TEST_F(SaverSettings, ChoicesAreStoredAsTheirWordsBesideTheOthers)
{
    // With nothing stored yet, each choice takes position 0 of its list. The values set next all
    // differ from these, so the reload further down cannot pass on defaults.
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Monitors, EMonitorsChoice::Each);
    EXPECT_EQ(g_Settings->Order, EOrderChoice::Turn);
    EXPECT_EQ(g_Settings->StatusLine, EStatusChoice::Shown);
    EXPECT_EQ(g_Settings->BatteryFrameRate, EBatteryFrameRate::Half);
    g_Settings->Monitors = EMonitorsChoice::Different;
    g_Settings->Order = EOrderChoice::Continue;
    g_Settings->StatusLine = EStatusChoice::Hidden;
    g_Settings->BatteryFrameRate = EBatteryFrameRate::Full;
    SaveSaverSettings();
    for (const auto& [name, text] : {std::pair{"Monitors", "different"}, std::pair{"Order", "continue"},
                                     std::pair{"StatusLine", "hidden"}, std::pair{"BatteryFrameRate", "full"}}) {
        EXPECT_EQ(Stored(name).Type, EStoreValueType::String) << name;
        EXPECT_EQ(Stored(name).Data, text) << name;
    }
    EXPECT_EQ(Stored("LastSystem").Data, "(missing)");  // only the saver writes it
    // Writes this one value at once, with no call of SaveSaverSettings, and the reload below picks
    // it up with the rest.
    SaveLastSystem("binary.zlm");
    EXPECT_EQ(Stored("LastSystem").Data, "binary.zlm");
    *g_Settings = CSaverSettings();
    LoadSaverSettings();
    EXPECT_EQ(g_Settings->Monitors, EMonitorsChoice::Different);
    EXPECT_EQ(g_Settings->Order, EOrderChoice::Continue);
    EXPECT_EQ(g_Settings->StatusLine, EStatusChoice::Hidden);
    EXPECT_EQ(g_Settings->BatteryFrameRate, EBatteryFrameRate::Full);
    EXPECT_EQ(g_Settings->LastSystem, "binary.zlm");
}

TEST_F(SaverSettings, ChoiceOverridesApplyWithoutBeingStored)
{
    StoreText("Monitors", "span");
    // The result has three forms: an empty text when the word was taken, a message when the option
    // is known but the word is not, and nullopt when the option is not a choice setting at all.
    for (const auto& [option, value] : {std::pair{"--monitors", "main"}, std::pair{"--order", "shuffle"},
                                        std::pair{"--status", "hidden"}, std::pair{"--battery", "full"}})
        EXPECT_EQ(TakeChoiceOverride(option, value, g_SettingsOverrides), std::string()) << option;
    // A refused word leaves the override taken earlier as it was: Monitors is still Main after
    // this call.
    EXPECT_EQ(TakeChoiceOverride("--monitors", "left", g_SettingsOverrides),
              std::string("--monitors needs each|span|different|main, not 'left'"));
    EXPECT_EQ(TakeChoiceOverride("--folder", "x", g_SettingsOverrides), std::nullopt);
    // Loading brings "span" from the store, and the override then replaces it with Main; in the
    // reverse order the stored word would win.
    LoadSaverSettings();
    ApplySettingsOverrides();
    EXPECT_EQ(g_Settings->Monitors, EMonitorsChoice::Main);
    EXPECT_EQ(g_Settings->Order, EOrderChoice::Shuffle);
    EXPECT_EQ(g_Settings->StatusLine, EStatusChoice::Hidden);
    EXPECT_EQ(g_Settings->BatteryFrameRate, EBatteryFrameRate::Full);
    EXPECT_EQ(Stored("Monitors").Data, "span");
    EXPECT_EQ(Stored("Order").Data, "(missing)");
}

TEST_F(SaverSettings, WithoutASettingsObjectNothingHappens)
{
    // All three functions have to return quietly on a null g_Settings. The final check shows that
    // saving did not write defaults in its place.
    delete g_Settings;
    g_Settings = nullptr;
    LoadSaverSettings();
    SaveSaverSettings();
    ApplySettingsOverrides();
    EXPECT_EQ(Stored("DownloadFromWeb").Data, "(missing)");
}

}  // namespace
