// Files and folders on POSIX systems.
#include "saver/services/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

const char PathSeparator = '/';

namespace {

// An unset or empty HOME falls through to the user database, and without an entry there to the
// root folder. The result is not checked for existence.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// The XDG rules accept only absolute paths, so a relative or empty value is treated as if the
// variable were unset. `fallbackUnderHome` must start with a slash.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    std::string home = HomeFolder();
    // Avoids a doubled slash: "/home/a/" gives "/home/a/.config", and a home of "/" gives
    // "/.config".
    if (!home.empty() && home.back() == '/') home.pop_back();
    return home + fallbackUnderHome;
}

// Folds A to Z only, independent of the locale; the bytes of multi-byte UTF-8 characters pass
// unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// write may take fewer bytes than offered, so the loop advances by what was accepted until nothing
// is left. A signal that interrupts it before any byte went out is no failure; the same piece is
// offered again.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string ApplicationDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

// Cache and application data share one folder on this platform.
std::string CacheBaseFolder() { return ApplicationDataFolder(); }

std::string FormerCacheBaseFolder() { return std::string(); }

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

// Succeeds at once for an existing folder. Folders made here are open to their owner only (0700),
// and those made before a failure are left in place.
bool CreateFolder(const std::string& path)
{
    if (path.empty()) return false;
    if (FolderExists(path)) return true;
    // Make each missing ancestor in turn.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        // For "/a/b/c" the parts are "/a", "/a/b" and "/a/b/c": the search starts at 1 to pass the
        // leading slash, and npos in the last round makes substr take the whole path.
        const std::string part = path.substr(0, slash);
        // EEXIST covers both ancestors that are there already and another process making the same
        // folder at this moment. It is also the answer when a plain file has the name, which is
        // why the end result is checked with FolderExists.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return FolderExists(path);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts; folders, devices and pipes
    // do not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* OpenFileForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

// All or nothing: on failure `text` is empty, whatever it held before.
bool ReadWholeFile(const std::string& path, std::string& text, std::size_t maxBytes)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Asks the opened descriptor rather than the path, so the file checked is the very one that is
    // read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            // The limit is applied to the bytes really read, as a file can grow meanwhile. Exactly
            // maxBytes is allowed: with 100000, reads of 65536 and 34464 pass, and one byte more
            // fails.
            ok = false;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

namespace {

// Temporary files of WriteFileAtomically are named "<file>.tmp-<pid>-XXXXXX".
// One whose writer no longer runs, or older than an hour (a pid that came
// back, a folder shared between machines), was left by a writer that was
// killed or lost its power: it is removed.
void RemoveStaleTemporaries(const std::string& path)
{
    // For "/d/a.png" the folder is "/d/" and the prefix "a.png.tmp-"; a bare name is looked up in
    // the current folder.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // strtol stops at the dash after the number, so "a.png.tmp-123-XXXXXX" yields 123; without
        // digits it yields 0, which the test below does not take for a process.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        const std::string temp = (slash == std::string::npos ? "" : folder) + name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link with a matching name is left alone.
        if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Signal 0 delivers nothing and only tests for the process. Only ESRCH proves it gone;
        // EPERM means it runs under another user. Values of 0 and below are excluded first because
        // kill takes them for process groups.
        const bool writerGone =
            pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (writerGone || now - st.st_mtime > 3600) ::unlink(temp.c_str());
    }
    ::closedir(dir);
}

}  // namespace

// Writes beside the target and renames over it, so readers see either the old content or the new,
// never a part. The temporary must be in the same folder because rename cannot cross file systems.
bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    RemoveStaleTemporaries(path);
    std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    // mkstemp replaces the X's in `temp` itself, so the string then holds the real name that the
    // rename and the clean-up need.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // The content must be on the disk before the rename; otherwise a power loss could leave the
    // new name on an incomplete file.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // mkstemp makes the file 0600; give it the mode an ordinary new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // close can report a write error that was held back until now, so it is checked before the old
    // file is replaced.
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name itself reaches the disk with the folder.
    const std::size_t slash = path.rfind('/');
    // By now the file is in place, so a folder that cannot be opened for syncing does not change
    // the result.
    const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The whole name must match, ignoring ASCII case; "*" stands for any run of bytes, also none, and
// "?" for exactly one.
bool MatchesWildcard(const std::string& name, const std::string& pattern)
{
    // Iterative matcher with one backtrack point for the latest "*".
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // On a mismatch the latest "*" swallows one more byte and matching resumes behind it.
            // For "a.b.png" against "*.png" it takes "a", fails at "b" after the first dot, then
            // grows to "a.b", and the rest fits. Earlier stars never need another try.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Wildcards work only in the last part of the path; the folder is taken literally. A folder that
// cannot be opened gives an empty list, just like no match.
std::vector<std::string> FindFiles(const std::string& pattern)
{
    const std::size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string filePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Unlike in a shell, "*" also finds names that begin with a dot, apart from these two
        // entries.
        if (name == "." || name == ".." || !MatchesWildcard(name, filePattern)) continue;
        if (FileExists(folder + name)) names.push_back(name);
    }
    ::closedir(dir);
    // readdir returns names in no set order; sorting by byte value makes the result repeatable.
    // The folder is put in front afterwards, and being the same for every name it keeps that
    // order.
    std::sort(names.begin(), names.end());
    for (std::string& name : names) name.insert(0, folder);
    return names;
}
