/*
 * Checks that CSettingsStore keeps typed values under keys in a text file, survives damaged input
 * and picks its default path from the environment. Most tests build a store on a path in a fresh
 * temporary folder, write or plant a file there, and read values back. The exact file text is
 * pinned by one test, and the damage cases are variations on that text. Failed writes are checked
 * for their return value and, in one case, for leftovers in the folder.
 */
#include <gtest/gtest.h>

#include "saver/services/file_system.h"
#include "saver/services/settings_store.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// The trailing backslash is kept in the file's key line but does not count in lookups: a later
// read finds the same values without it.
const std::string Key = "Software\\Quillfen\\Zelmora\\ScreenSaver\\";

SStoreValue Text(const std::string& s) { return {EStoreValueType::String, s}; }

TEST(SettingsStore, MissingFileHasNoValues)
{
    CTempFolder folder;
    CSettingsStore store(folder / "none");
    SStoreValue v;
    EXPECT_FALSE(store.ReadValue(Key, "Directory", v));
}

TEST(SettingsStore, ValuesKeepBytesAndTypeAcrossWrites)
{
    CTempFolder folder;
    CSettingsStore store(folder / "deep/er/settings");  // folders are created
    // The length 19 covers the literal's 18 characters and its terminator. With the added zero and
    // "z" the value is 21 bytes, so quotes, control characters and embedded zeros must all survive
    // the text format.
    const std::string awkward = std::string("a\"b\\c\nd\re\tf\x01g\x7f h\xc3\xa9", 19) + std::string(1, '\0') + "z";
    ASSERT_TRUE(store.WriteValue(Key, "Text", Text(awkward)));
    // The explicit length keeps the zero bytes, which a plain C string would lose. A Dword is four
    // bytes, lowest first: 88 13 00 00 is 0x1388, or 5000.
    ASSERT_TRUE(store.WriteValue(Key, "Number", {EStoreValueType::Dword, std::string("\x88\x13\0\0", 4)}));
    ASSERT_TRUE(store.WriteValue(Key, "Bytes", {EStoreValueType::Binary, std::string("\0\xff", 2)}));
    ASSERT_TRUE(store.WriteValue("Other\\Key", "Text", Text("elsewhere")));
    ASSERT_TRUE(store.WriteValue(Key, "Text", Text(awkward)));  // replaced, not added

    SStoreValue v;
    ASSERT_TRUE(store.ReadValue(Key, "Text", v));
    EXPECT_EQ(v.Type, EStoreValueType::String);
    EXPECT_EQ(v.Data, awkward);
    ASSERT_TRUE(store.ReadValue(Key, "number", v));  // names ignore case
    EXPECT_EQ(v.Type, EStoreValueType::Dword);
    EXPECT_EQ(v.Data, std::string("\x88\x13\0\0", 4));
    ASSERT_TRUE(store.ReadValue("software\\quillfen\\zelmora\\screensaver", "Bytes", v));  // keys too
    EXPECT_EQ(v.Type, EStoreValueType::Binary);
    EXPECT_EQ(v.Data, std::string("\0\xff", 2));
    ASSERT_TRUE(store.ReadValue("Other\\Key", "Text", v));
    EXPECT_EQ(v.Data, "elsewhere");

    // Only the store itself is left in its folder: no temporary files.
    EXPECT_EQ(folder.ListFolder("deep/er"), "settings");
}

TEST(SettingsStore, FileIsReadableText)
{
    CTempFolder folder;
    CSettingsStore store(folder / "s");
    ASSERT_TRUE(store.WriteValue(Key, "NumStepsPerFile", Text("250")));
    ASSERT_TRUE(store.WriteValue(Key, "Count", {EStoreValueType::Dword, std::string("\x88\x13\0\0", 4)}));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(store.GetPath(), text, 4096));
    // Pins the format byte for byte: values follow in the order written, the key's backslashes are
    // not escaped, and the Dword bytes 88 13 00 00 appear as the number 00001388, highest digit
    // first.
    EXPECT_EQ(text,
              "; Zelmora settings store 1\n"
              "[Software\\Quillfen\\Zelmora\\ScreenSaver\\]\n"
              "\"NumStepsPerFile\"=sz:\"250\"\n"
              "\"Count\"=dword:00001388\n");
}

// A damaged store never fails: each unreadable line just loses its value.
struct SDamage {
    const char* Text;
    bool HasDirectory;  // whether "Directory" still reads
    bool HasSteps;      // whether "NumStepsPerFile" still reads
};

class DamagedStore : public testing::TestWithParam<SDamage> {};

TEST_P(DamagedStore, ReadsAsMissingValues)
{
    CTempFolder folder;
    folder.WriteFile("s", GetParam().Text);
    CSettingsStore store(folder / "s");
    SStoreValue directory, steps;
    EXPECT_EQ(store.ReadValue(Key, "Directory", directory), GetParam().HasDirectory);
    EXPECT_EQ(store.ReadValue(Key, "NumStepsPerFile", steps), GetParam().HasSteps);
    // Writing over a damaged store keeps what could be read, as it was: the
    // file read anew holds both values that read before, and the new one.
    ASSERT_TRUE(store.WriteValue(Key, "New", Text("x")));
    // A second store object makes the checks depend on what reached the file, not on anything the
    // first object may hold.
    CSettingsStore reread(folder / "s");
    SStoreValue v;
    EXPECT_EQ(reread.ReadValue(Key, "Directory", v), GetParam().HasDirectory);
    // Type and data are compared only where the first read succeeded; otherwise there is no
    // earlier value to match.
    if (GetParam().HasDirectory) {
        EXPECT_EQ(v.Type, directory.Type);
        EXPECT_EQ(v.Data, directory.Data);
    }
    EXPECT_EQ(reread.ReadValue(Key, "NumStepsPerFile", v), GetParam().HasSteps);
    if (GetParam().HasSteps) {
        EXPECT_EQ(v.Type, steps.Type);
        EXPECT_EQ(v.Data, steps.Data);
    }
    ASSERT_TRUE(reread.ReadValue(Key, "New", v));
    EXPECT_EQ(v.Data, "x");
}

// A macro, not a constant, because adjacent string literals join at compile time and each case
// appends its own lines.
#define HEADER "; Zelmora settings store 1\n[Software\\Quillfen\\Zelmora\\ScreenSaver\\]\n"
// Damage stays local to a line: a bad escape in "Directory" leaves the next line readable, and a
// value cut off before its closing quote leaves the earlier one. A Dword needs its full digits, so
// dword:12 is rejected, while the CRLF ending in the same case is accepted. An extra quote after
// the closing one spoils a value. A value with no valid key line above it belongs to no key, as
// after "[broken".
INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore, testing::Values(
    SDamage{"", false, false},
    SDamage{"garbage\n\"Directory\"=sz:\"/a/\"\n", false, false},
    SDamage{HEADER "\"Directory\"=sz:\"/a/\"\n\"NumStepsPerFile\"=sz:\"25", true, false},  // cut short
    SDamage{HEADER "\"Directory\"=sz:\"/a/\\q\"\n\"NumStepsPerFile\"=sz:\"25\"\n", false, true},  // bad escape
    SDamage{HEADER "\"Directory\"=dword:12\n\"NumStepsPerFile\"=sz:\"25\"\r\n", false, true},
    SDamage{HEADER "\"Directory\"=unknown:\"x\"\n\"NumStepsPerFile\"=sz:\"1\"\"\n", false, false},
    SDamage{"; Zelmora settings store 1\n\"Directory\"=sz:\"/a/\"\n", false, false},  // no key line
    SDamage{"; Zelmora settings store 1\n[broken\n\"Directory\"=sz:\"/a/\"\n", false, false},
    SDamage{HEADER "\"Directory\"=sz:\"/a/\"\n\xff\xfe\x00\x01\n", true, false}));
#undef HEADER

TEST(SettingsStore, OversizedFileCountsAsDamaged)
{
    CTempFolder folder;
    // The value itself is well formed and comes before the filler, so the failed read is due to
    // size: the filler alone reaches MaxFileBytes, and the lines before it push the file past the
    // limit.
    folder.WriteFile("s", "; Zelmora settings store 1\n[K]\n\"A\"=sz:\"1\"\n" +
                              std::string(CSettingsStore::MaxFileBytes, ';'));
    SStoreValue v;
    EXPECT_FALSE(CSettingsStore(folder / "s").ReadValue("K", "A", v));
}

TEST(SettingsStore, FailedRenameLeavesNoTemporaryFile)
{
    CTempFolder folder;
    folder.WriteFile("other", "x");
    // A file cannot be renamed over a folder, so the write gets as far as its last step and fails
    // there. The listing below then shows whether the temporary file was removed.
    ASSERT_TRUE(CreateFolder(folder / "s/inside"));  // the store's name is taken by a folder
    CSettingsStore store(folder / "s");
    EXPECT_FALSE(store.WriteValue(Key, "A", Text("v")));
    EXPECT_EQ(folder.ListFolder(), "other s");
}

TEST(SettingsStore, StoreInPlaceOfAFolderFailsToWrite)
{
    CTempFolder folder;
    folder.WriteFile("file", "x");
    // No folder can be created beneath a regular file, so the write has nowhere to put its data
    // and must return false.
    CSettingsStore store(folder / "file/s");  // the parent is a file
    EXPECT_FALSE(store.WriteValue(Key, "A", Text("v")));
}

TEST(SettingsStore, DefaultPathFollowsEnvironment)
{
    {
        // This variable comes first and is used as the whole path, with nothing appended. The
        // inner block limits the override to this check.
        CScopedEnvironment file("ZELMORA_SETTINGS_FILE", "/tmp/x/store");
        EXPECT_EQ(CSettingsStore::DefaultPath(), "/tmp/x/store");
    }
    CScopedEnvironment none("ZELMORA_SETTINGS_FILE", "");
    CScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(CSettingsStore::DefaultPath(), "/cfg/zelmora/settings");
    // Overrides the absolute value set above for the same variable, so the path now falls back to
    // .config under HOME.
    CScopedEnvironment relative("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
    CScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(CSettingsStore::DefaultPath(), "/home/someone/.config/zelmora/settings");
}

}  // namespace
