/*
 * Checks wildcard matching, file search, folder creation, whole-file reading and writing, and the
 * lookup of the user's data and config folders. The file tests work in a temporary folder of their
 * own, so they do not depend on what is on the machine. Failures are expected as false or an empty
 * list, not as exceptions.
 */
#include <gtest/gtest.h>

#include "saver/services/file_system.h"
#include "tests/saver/support/temp_folder.h"

namespace {

struct SWildcard {
    const char* Name;
    const char* Pattern;
    bool Matches;
};

class Wildcard : public testing::TestWithParam<SWildcard> {};

TEST_P(Wildcard, Matches)
{
    EXPECT_EQ(MatchesWildcard(GetParam().Name, GetParam().Pattern), GetParam().Matches)
        << GetParam().Name << " ~ " << GetParam().Pattern;
}

// Matching ignores case, a star may stand for nothing, and a question mark needs exactly one
// character. The last name has no c, so it can never match; a matcher that tries every split at
// every star would take very long to find that out.
INSTANTIATE_TEST_SUITE_P(Cases, Wildcard, testing::Values(
    SWildcard{"a.zlm", "*.zlm", true},
    SWildcard{".zlm", "*.zlm", true},
    SWildcard{"A.ZLM", "*.zlm", true},
    SWildcard{"a.zlm.bak", "*.zlm", false},
    SWildcard{"a.zl", "*.zlm", false},
    SWildcard{"Systems1.zlm", "Systems*.zlm", true},
    SWildcard{"Systems", "Systems*.zlm", false},
    SWildcard{"x.zlm.zlm", "*.zlm", true},
    SWildcard{"[a].zlm", "[a].zlm", true},  // brackets are plain characters
    SWildcard{"a.zlm", "[a].zlm", false},
    SWildcard{"ab", "a?", true},
    SWildcard{"a", "a?", false},
    SWildcard{"", "*", true},
    SWildcard{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false}));

TEST(FindFiles, ListsMatchingFilesSortedWithTheFolderPrefix)
{
    CTempFolder folder;
    for (const char* name : {"b.zlm", "a.zlm", "C.ZLM", "notes.txt", "a.zlm~"}) folder.WriteFile(name, "x");
    ASSERT_TRUE(CreateFolder(folder / "dir.zlm"));  // folders are not files
    const std::string f = folder.Path() + "/";
    // The order is by byte value, so the capital C comes before a and b even though matching
    // ignores case.
    EXPECT_EQ(FindFiles(f + "*.zlm"), (std::vector<std::string>{f + "C.ZLM", f + "a.zlm", f + "b.zlm"}));
}

TEST(FindFiles, FolderPartIsLiteralAndPrefixRunsIntoTheName)
{
    CTempFolder folder;
    ASSERT_TRUE(CreateFolder(folder / "[x]*?"));
    folder.WriteFile("[x]*?/one.zlm", "1");
    folder.WriteFile("Systems1.zlm", "1");
    folder.WriteFile("Other.zlm", "1");
    // Characters such as [ and * in the folder part are taken as they stand; only the last part of
    // the path is a pattern.
    EXPECT_EQ(FindFiles(folder / "[x]*?/*.zlm"), std::vector<std::string>{folder / "[x]*?/one.zlm"});
    EXPECT_EQ(FindFiles(folder / "Systems*.zlm"), std::vector<std::string>{folder / "Systems1.zlm"});
    EXPECT_TRUE(FindFiles(folder / "missing/*.zlm").empty());
}

TEST(FileSystem, CreateFolderMakesParentsAndAcceptsExisting)
{
    CTempFolder folder;
    EXPECT_TRUE(CreateFolder(folder / "a/b/c"));
    EXPECT_TRUE(FolderExists(folder / "a/b/c"));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(CreateFolder(folder / "a/b/c"));
    folder.WriteFile("f", "x");
    // A plain file in the way makes creation fail, both at the path itself and as a parent of it.
    EXPECT_FALSE(CreateFolder(folder / "f"));
    EXPECT_FALSE(CreateFolder(folder / "f/g"));
    EXPECT_TRUE(FileExists(folder / "f"));
    EXPECT_FALSE(FileExists(folder / "a"));
}

TEST(FileSystem, ReadWholeFileHonoursTheCap)
{
    CTempFolder folder;
    folder.WriteFile("f", "12345");
    std::string text;
    // The cap is inclusive: five bytes fit a cap of 5 but not one of 4.
    EXPECT_TRUE(ReadWholeFile(folder / "f", text, 5));
    EXPECT_EQ(text, "12345");
    EXPECT_FALSE(ReadWholeFile(folder / "f", text, 4));
    // A failed read clears the text, so the 12345 from the call before does not linger.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadWholeFile(folder.Path(), text, 100));  // a folder
    EXPECT_FALSE(ReadWholeFile(folder / "none", text, 100));
}

TEST(FileSystem, WriteFileAtomicallyReplacesWholeFiles)
{
    CTempFolder folder;
    // The old text is longer on purpose: writing over it without cutting it off would leave a tail
    // behind "new".
    folder.WriteFile("f", "old contents that are longer");
    ASSERT_TRUE(WriteFileAtomically(folder / "f", "new"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(folder / "f", text, 100));
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(WriteFileAtomically(folder / "missing/f", "x"));
    // The listing shows that neither the successful nor the failed write left a temporary file
    // behind.
    EXPECT_EQ(folder.ListFolder(), "f");
}

TEST(FileSystem, XdgFoldersFollowTheEnvironment)
{
    CScopedEnvironment home("HOME", "/home/u");
    {
        CScopedEnvironment data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(ApplicationDataFolder(), "/data");
    }
    // With an empty value the folder falls back to the standard place below HOME.
    CScopedEnvironment data("XDG_DATA_HOME", "");
    EXPECT_EQ(ApplicationDataFolder(), "/home/u/.local/share");
    CScopedEnvironment config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(ConfigFolder(), "/home/u/.config");
}

}  // namespace
