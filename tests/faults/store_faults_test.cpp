// The settings store and the archive cache when writing fails: a file size
// limit that cuts a write short, a full disk (a small tmpfs in a private
// mount namespace), and a writer killed with SIGKILL part of the way. The
// settings always read back as the old or the new ones, never a mix, and no
// partial file stays behind under any name the saver reads.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>

#include "saver/saver_settings.h"
#include "saver/services/file_system.h"
#include "tests/faults/child_process.h"
#include "tests/saver/support/temp_folder.h"

namespace {

struct SSettingsSet {
    bool DownloadFromWeb;
    std::string Directory;
    std::int32_t NumStepsPerFile;
};

const SSettingsSet OldSet{true, "/srv/old/", 111};
// Longer than the old one, so that a write cut short lands inside it.
const SSettingsSet NewSet{false, "/srv/" + std::string(200, 'n') + "/", 222};

void Save(const SSettingsSet& set)
{
    g_Settings->DownloadFromWeb = set.DownloadFromWeb;
    g_Settings->Directory = set.Directory;
    g_Settings->NumStepsPerFile = set.NumStepsPerFile;
    SaveSaverSettings();
}

// "old", "new", or what was loaded when it is neither (a mix).
std::string LoadedSet()
{
    LoadSaverSettings();
    const auto is = [](const SSettingsSet& set) {
        return g_Settings->DownloadFromWeb == set.DownloadFromWeb && g_Settings->Directory == set.Directory &&
               g_Settings->NumStepsPerFile == set.NumStepsPerFile;
    };
    if (is(OldSet)) return "old";
    if (is(NewSet)) return "new";
    return "mix: " + std::string(g_Settings->DownloadFromWeb ? "true " : "false ") + g_Settings->Directory + " " +
           std::to_string(g_Settings->NumStepsPerFile);
}

// Names in the folder that hold a temporary file of WriteFileAtomically.
int Temporaries(const CTempFolder& folder, const std::string& relative = "")
{
    int n = 0;
    std::string listing = folder.ListFolder(relative);
    for (std::size_t at = listing.find(".tmp-"); at != std::string::npos; at = listing.find(".tmp-", at + 1)) ++n;
    return n;
}

class StoreFaults : public testing::Test {
protected:
    StoreFaults()
        : m_settingsFile("ZELMORA_SETTINGS_FILE", m_folder / "config/settings"),
          m_data("XDG_DATA_HOME", m_folder / "data")
    {
        EXPECT_TRUE(CreateFolder(m_folder / "config"));
        g_Settings = new CSaverSettings;
        Save(OldSet);
        EXPECT_EQ(LoadedSet(), "old");
    }
    ~StoreFaults() override
    {
        delete g_Settings;
        g_Settings = nullptr;
    }

    CTempFolder m_folder;
    CScopedEnvironment m_settingsFile;
    CScopedEnvironment m_data;
};

// A file size limit makes write() fail (EFBIG) once the file reaches it.
int SaveUnderSizeLimit(rlim_t bytes, const SSettingsSet& set)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return ChildCannotInject;
    Save(set);
    return ChildOk;  // the saver went on
}

TEST_F(StoreFaults, WriteCutShortKeepsTheOldSettingsWhole)
{
    std::string store;
    ASSERT_TRUE(ReadWholeFile(m_folder / "config/settings", store, 1 << 20));
    // From nothing at all to one byte short of the whole new store.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{40}, rlim_t{store.size()}, rlim_t{store.size() + 150}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        ASSERT_EQ(RunInChild([&] { return SaveUnderSizeLimit(limit, NewSet); }), ChildOk);
        EXPECT_EQ(LoadedSet(), "old");
        EXPECT_EQ(Temporaries(m_folder, "config"), 0);
    }
    // With room, the new settings arrive whole.
    ASSERT_EQ(RunInChild([&] { return SaveUnderSizeLimit(RLIM_INFINITY, NewSet); }), ChildOk);
    EXPECT_EQ(LoadedSet(), "new");
    EXPECT_EQ(Temporaries(m_folder, "config"), 0);
}

TEST_F(StoreFaults, CacheWriteCutShortLeavesNoFile)
{
    const std::string cache = m_folder / "data/Zelmora";
    ASSERT_TRUE(CreateFolder(cache));
    const std::string system(5000, 'x');
    const int status = RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return ChildCannotInject;
        return WriteFileAtomically(cache + "/09-20-2006.zlm", system) ? 1 : ChildOk;
    });
    ASSERT_EQ(status, ChildOk) << "the write past the limit must report failure";
    EXPECT_EQ(m_folder.ListFolder("data/Zelmora"), "");
}

// A tmpfs of 64 KiB at folder, in a mount namespace of the child's own.
// Needs root or unprivileged user namespaces; without them the test is
// skipped (the size limit above covers the same failing write).
bool MountSmallDisk(const std::string& folder)
{
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("zelmora-full", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Fills the disk of folder to the last byte.
void FillUp(const std::string& folder)
{
    FILE* filler = std::fopen((folder + "/filler").c_str(), "w");
    if (!filler) return;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fputc('f', filler) != EOF) {
    }
    std::fclose(filler);
}

TEST_F(StoreFaults, FullDiskKeepsTheOldSettingsAndCachesNothing)
{
    const std::string disk = m_folder / "disk";
    ASSERT_TRUE(CreateFolder(disk));
    const int status = RunInChild([&] {
        if (!MountSmallDisk(disk)) return ChildCannotInject;
        // The store and the cache live on the disk, which then fills up.
        std::string old;
        ReadWholeFile(m_folder / "config/settings", old, 1 << 20);
        if (!WriteFileAtomically(disk + "/settings", old)) return 3;
        setenv("ZELMORA_SETTINGS_FILE", (disk + "/settings").c_str(), 1);
        if (LoadedSet() != "old") return 4;
        FillUp(disk);
        Save(NewSet);
        if (LoadedSet() != "old") return 5;
        if (WriteFileAtomically(disk + "/09-20-2006.zlm", std::string(20000, 'x'))) return 6;
        if (FileExists(disk + "/09-20-2006.zlm")) return 7;
        std::string listing;
        for (const std::string& f : FindFiles(disk + "/*")) listing += f + " ";
        if (listing != disk + "/filler " + disk + "/settings ") return 8;  // no temporary file
        return ChildOk;
    });
    if (status == ChildCannotInject) GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(status, ChildOk);
}

// Writes the settings (old and new in turn) and a cache file (two versions in
// turn) for ever, until killed.
[[noreturn]] void WriteForEver(const std::string& cacheFile, const std::string& first, const std::string& second)
{
    for (bool flip = false;; flip = !flip) {
        Save(flip ? NewSet : OldSet);
        WriteFileAtomically(cacheFile, flip ? second : first);
    }
}

TEST_F(StoreFaults, KilledWhileWritingNeverLeavesADamagedStoreOrAPartialCacheFile)
{
    const std::string cache = m_folder / "data/Zelmora";
    ASSERT_TRUE(CreateFolder(cache));
    const std::string cacheFile = cache + "/09-20-2006.zlm";
    const std::string first(3000, '1'), second(9000, '2');
    ASSERT_TRUE(WriteFileAtomically(cacheFile, first));

    std::mt19937 random(20061014);
    std::uniform_int_distribution<int> delay(0, 4000);  // microseconds
    int caughtMidWrite = 0;
    constexpr int Kills = 1000;
    for (int i = 0; i < Kills; ++i) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) WriteForEver(cacheFile, first, second);
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string loaded = LoadedSet();
        ASSERT_TRUE(loaded == "old" || loaded == "new") << "after kill " << i << ": " << loaded;
        std::string cached;
        ASSERT_TRUE(ReadWholeFile(cacheFile, cached, 1 << 20));
        ASSERT_TRUE(cached == first || cached == second) << "after kill " << i << ": " << cached.size() << " bytes";
        if (Temporaries(m_folder, "config") + Temporaries(m_folder, "data/Zelmora") > 0) ++caughtMidWrite;
        // What one killed writer leaves goes with the next write.
        ASSERT_LE(Temporaries(m_folder, "config"), 1);
        ASSERT_LE(Temporaries(m_folder, "data/Zelmora"), 1);
    }
    std::printf("%d of %d kills landed while a temporary file was being written\n", caughtMidWrite, Kills);
    // The loop is worth something only if kills did land inside writes.
    EXPECT_GT(caughtMidWrite, Kills / 20);

    Save(NewSet);
    ASSERT_TRUE(WriteFileAtomically(cacheFile, second));
    EXPECT_EQ(Temporaries(m_folder, "config"), 0);
    EXPECT_EQ(Temporaries(m_folder, "data/Zelmora"), 0);
}

}  // namespace
