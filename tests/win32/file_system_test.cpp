// The Windows file services behind the saver: the folder playlist through
// FindFirstFile/FindNextFile on a real folder, the cache file moved into
// place with MoveFileEx, and the application-data cache folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "saver/services/file_system.h"
#include "platform/os/wide_text_win32.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/system_source.h"

namespace {

// A new empty folder under the temporary folder, removed afterwards.
class TempFolder : public testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = "";
        ASSERT_GT(::GetTempPathA(MAX_PATH, temp), 0u);
        static int counter = 0;
        m_path = std::string(temp) + "zelmora-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                 std::to_string(counter++);
        ASSERT_TRUE(::CreateDirectoryA(m_path.c_str(), nullptr));
    }
    void TearDown() override
    {
        // The folder and everything in it (two levels are enough here).
        for (const std::string& folder : {m_path + "\\sub", m_path}) {
            WIN32_FIND_DATAA found;
            const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    const std::string path = folder + "\\" + found.cFileName;
                    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ::RemoveDirectoryA(path.c_str());
                    else ::DeleteFileA(path.c_str());
                } while (::FindNextFileA(search, &found));
                ::FindClose(search);
            }
            ::RemoveDirectoryA(folder.c_str());
        }
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_path + "\\" + name, std::ios::binary) << text;
    }
    std::string m_path;
};

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(TempFolder, PlaylistHoldsTheSystemFilesWithTheirFolder)
{
    Write("b.zlm", "x");
    Write("a.zlm", "x");
    Write("notes.txt", "x");
    ASSERT_TRUE(::CreateDirectoryA((m_path + "\\folder.zlm").c_str(), nullptr));
    EXPECT_EQ(Sorted(FindFiles(m_path + "\\*.zlm")),
              (std::vector<std::string>{m_path + "\\a.zlm", m_path + "\\b.zlm"}));
    EXPECT_TRUE(FindFiles(m_path + "\\*.none").empty());
    EXPECT_TRUE(FindFiles(m_path + "\\missing\\*.zlm").empty());
}

// FindFirstFile matches "*.zlm" against 8.3 short names too: "b.zlm~" and
// "c.zlmx" both have one ending in ".ZLM" where short names are made. Only
// the long name counts, in the playlist as in the matcher.
TEST_F(TempFolder, OnlyLongNamesEndingInTheExtensionArePlayed)
{
    Write("a.zlm", "Planet\r\n");
    Write("b.zlm~", "Planet\r\n");
    Write("c.zlmx", "Planet\r\n");
    EXPECT_EQ(FindFiles(m_path + "\\*.zlm"), (std::vector<std::string>{m_path + "\\a.zlm"}));

    CreateGlobals();
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = m_path + "\\";
    for (int index = 1; index <= 3; ++index) {
        SystemIndex = index;
        LoadNextSystem();
        EXPECT_EQ(StatusText, LocalFileStatus + m_path + "\\a.zlm") << "SystemIndex " << index;
    }
    EXPECT_EQ(g_Settings->Files.GetSize(), 1u);
    ReleaseGlobals();
    SystemIndex = 1;

    // What FindFirstFile itself returns here, for the record (Wine makes
    // short names and matches them, as Windows does on volumes with 8.3
    // names: three matches).
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(WideFromUtf8(m_path + "\\*.zlm").c_str(), &found);
    int raw = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do ++raw;
        while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    wchar_t shortName[MAX_PATH] = L"";
    ::GetShortPathNameW(WideFromUtf8(m_path + "\\b.zlm~").c_str(), shortName, MAX_PATH);
    std::printf("FindFirstFile *.zlm: %d matches; short name of b.zlm~: %s\n", raw,
                Utf8FromWide(shortName).c_str());
}

TEST(Wildcard, TheLongNameMustMatchThePattern)
{
    struct SCase {
        const char* Name;
        const char* Pattern;
        bool Matches;
    };
    const SCase cases[] = {
        {"a.zlm", "*.zlm", true},
        {"A.ZLM", "*.zlm", true},
        {"b.zlm~", "*.zlm", false},
        {"c.zlmx", "*.zlm", false},
        {"B~1.ZLM", "*.zlm", true},  // a short name matches, but FindFiles judges the long name
        {".zlm", "*.zlm", true},
        {"zlm", "*.zlm", false},
        {"x.zlm.txt", "*.zlm", false},
        {"x.txt.zlm", "*.zlm", true},
        {"sub1.zlm", "sub*.zlm", true},
        {"1sub.zlm", "sub*.zlm", false},
        {"a.zlm", "?.zlm", true},
        {"ab.zlm", "?.zlm", false},
        {"\xC5\x81ukasz \xE6\x98\x9F.zlm", "\xC5\x82ukasz*.ZLM", true},  // case beyond ASCII
        {"\xE6\x98\x9F.zlm", "?.zlm", true},                              // one character, not one byte
        {"anything", "*", true},
    };
    for (const SCase& c : cases) EXPECT_EQ(MatchesWildcard(c.Name, c.Pattern), c.Matches) << c.Name << " ~ " << c.Pattern;
}

TEST_F(TempFolder, ADirectoryWithoutItsSeparatorIsAPrefix)
{
    ASSERT_TRUE(::CreateDirectoryA((m_path + "\\sub").c_str(), nullptr));
    Write("sub\\inside.zlm", "x");
    Write("subway.zlm", "x");
    Write("other.zlm", "x");
    // "...\sub" + "*.zlm" looks for names starting with "sub" beside it.
    EXPECT_EQ(FindFiles(m_path + "\\sub*.zlm"), (std::vector<std::string>{m_path + "\\subway.zlm"}));
}

TEST_F(TempFolder, TheCacheFileIsReplacedWhole)
{
    const std::string path = m_path + "\\09-17-2006.zlm";
    Write("09-17-2006.zlm", "old");
    ASSERT_TRUE(WriteFileAtomically(path, "new contents"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text, 1000));
    EXPECT_EQ(text, "new contents");
    // Nothing else is left in the folder.
    EXPECT_EQ(FindFiles(m_path + "\\*").size(), 1u);
    EXPECT_FALSE(ReadWholeFile(path, text, 5));
    EXPECT_EQ(text, "");
}

TEST_F(TempFolder, AFailedWriteLeavesNothing)
{
    EXPECT_FALSE(WriteFileAtomically(m_path + "\\missing\\x.zlm", "data"));
    EXPECT_TRUE(FindFiles(m_path + "\\*").empty());
}

TEST_F(TempFolder, FoldersAreMadeWithTheirParents)
{
    const std::string deep = m_path + "\\sub\\deeper";
    EXPECT_TRUE(CreateFolder(deep + "\\"));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_FALSE(FileExists(deep));
    ::RemoveDirectoryA(deep.c_str());
}

// Names outside any ANSI code page: a user "Łukasz" and a folder named in
// Chinese. The saver's paths are UTF-8; the files are made here through the
// wide functions, as Explorer makes them.
TEST_F(TempFolder, PathsOutsideTheAnsiCodePageWork)
{
    const std::string folder = m_path + "\\sub";  // removed with the fixture's folder
    const std::wstring wideFolder = WideFromUtf8(folder);
    ASSERT_TRUE(::CreateDirectoryW(wideFolder.c_str(), nullptr));
    const std::string name = "\xC5\x81ukasz \xE6\x98\x9F\xE7\xB3\xBB.zlm";  // "Łukasz 星系.zlm"
    const std::string path = folder + "\\" + name;
    {
        const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, "Planet\r\n", 8, &written, nullptr);
        ::CloseHandle(file);
    }
    EXPECT_EQ(FindFiles(folder + "\\*.zlm"), (std::vector<std::string>{path}));
    EXPECT_TRUE(FileExists(path));
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, text, 100));
    EXPECT_EQ(text, "Planet\r\n");
    std::FILE* opened = OpenFileForReading(path);
    ASSERT_NE(opened, nullptr);
    std::fclose(opened);
    EXPECT_TRUE(WriteFileAtomically(path, "replaced"));
    EXPECT_TRUE(ReadWholeFile(path, text, 100));
    EXPECT_EQ(text, "replaced");
    const std::string deeper = folder + "\\\xE6\x98\x9F\\\xE7\xB3\xBB";
    EXPECT_TRUE(CreateFolder(deeper));
    EXPECT_TRUE(FolderExists(deeper));
    ::RemoveDirectoryW(WideFromUtf8(deeper).c_str());
    ::RemoveDirectoryW(WideFromUtf8(folder + "\\\xE6\x98\x9F").c_str());
    ::DeleteFileW(WideFromUtf8(path).c_str());
}

TEST_F(TempFolder, AFileOpenForReadingCanBeRenamedAwayAndWrittenAnew)
{
    // Some editors save by renaming the old file to a backup and writing a
    // new one; a reader holding the old one open must not make that fail.
    const std::string path = m_path + "\\a.zlm";
    const std::string backup = m_path + "\\a.zlm~";
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    std::FILE* reading = OpenFileForReading(path);
    ASSERT_NE(reading, nullptr);
    EXPECT_TRUE(::MoveFileExW(WideFromUtf8(path).c_str(), WideFromUtf8(backup).c_str(), 0));
    EXPECT_TRUE(WriteFileAtomically(path, "new"));
    char buffer[4] = "";
    EXPECT_EQ(std::fread(buffer, 1, 3, reading), 3u);
    EXPECT_EQ(std::string(buffer, 3), "old");  // the reader keeps the file it opened
    std::fclose(reading);
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, text, 100));
    EXPECT_EQ(text, "new");

    // What cannot be opened says why, as fopen does.
    errno = 0;
    EXPECT_EQ(OpenFileForReading(m_path + "\\missing.zlm"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    std::FILE* writing = OpenFileForWriting(m_path + "\\\xE6\x98\x9F.png");
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(std::fwrite("png", 1, 3, writing), 3u);
    std::fclose(writing);
    EXPECT_TRUE(ReadWholeFile(m_path + "\\\xE6\x98\x9F.png", text, 100));
    EXPECT_EQ(text, "png");
    EXPECT_TRUE(RemoveFile(m_path + "\\\xE6\x98\x9F.png"));
    EXPECT_FALSE(FileExists(m_path + "\\\xE6\x98\x9F.png"));
    ::DeleteFileW(WideFromUtf8(path).c_str());
    ::DeleteFileW(WideFromUtf8(backup).c_str());
}

std::string ShellFolderOf(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    EXPECT_EQ(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    return Utf8FromWide(path);
}

// The archive's cache does not roam with the user's profile: it is under the
// local application-data folder, not the roaming one.
TEST(CacheFolder, IsZelmoraUnderTheLocalApplicationDataFolder)
{
    const std::string local = ShellFolderOf(CSIDL_LOCAL_APPDATA);
    ASSERT_FALSE(local.empty());
    ASSERT_NE(local, ShellFolderOf(CSIDL_APPDATA));
    EXPECT_EQ(CacheBaseFolder(), local);
    EXPECT_EQ(FormerCacheBaseFolder(), ShellFolderOf(CSIDL_APPDATA));
    CacheFolderPath = "";
    EXPECT_EQ(GetCacheFolder(), local + "\\Zelmora\\");
    EXPECT_TRUE(FolderExists(local + "\\Zelmora"));
    EXPECT_EQ(PathSeparator, '\\');
}

// What an earlier version cached in the roaming folder moves to the local
// one on the first use; a day cached in both keeps the local copy.
TEST(CacheFolder, AnEarlierRoamingCacheMovesOnce)
{
    const std::string roaming = ShellFolderOf(CSIDL_APPDATA) + "\\Zelmora\\";
    const std::string local = ShellFolderOf(CSIDL_LOCAL_APPDATA) + "\\Zelmora\\";
    ASSERT_TRUE(CreateFolder(roaming));
    ASSERT_TRUE(CreateFolder(local));
    ASSERT_TRUE(WriteFileAtomically(roaming + "09-17-2005.zlm", "roaming only"));
    ASSERT_TRUE(WriteFileAtomically(roaming + "09-18-2005.zlm", "roaming copy"));
    ASSERT_TRUE(WriteFileAtomically(local + "09-18-2005.zlm", "local copy"));
    CacheFolderPath = "";
    EXPECT_EQ(GetCacheFolder(), local);
    std::string text;
    EXPECT_TRUE(ReadWholeFile(local + "09-17-2005.zlm", text, 100));
    EXPECT_EQ(text, "roaming only");
    EXPECT_TRUE(ReadWholeFile(local + "09-18-2005.zlm", text, 100));
    EXPECT_EQ(text, "local copy");
    EXPECT_FALSE(FolderExists(roaming));
    RemoveFile(local + "09-17-2005.zlm");
    RemoveFile(local + "09-18-2005.zlm");

    // A file that is no system stays where it is, and so does its folder.
    ASSERT_TRUE(CreateFolder(roaming));
    ASSERT_TRUE(WriteFileAtomically(roaming + "notes.txt", "mine"));
    CacheFolderPath = "";
    GetCacheFolder();
    EXPECT_TRUE(FileExists(roaming + "notes.txt"));
    RemoveFile(roaming + "notes.txt");
    RemoveEmptyFolder(roaming);
}

}  // namespace
