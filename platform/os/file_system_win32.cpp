// Files and folders on Windows: the shell's application-data folder,
// FindFirstFile/FindNextFile for the playlist (each match judged again by its
// long name), MoveFileEx for replacing a
// file in one step. Paths are UTF-8 with "\" as separator ("/" is accepted
// too); they reach the system through its wide functions.
#include "saver/services/file_system.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/os/wide_text_win32.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

const char PathSeparator = '\\';

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(WideFromUtf8(path).c_str()); }

std::string WithoutFinalSeparator(std::string path)
{
    // "C:\" and "\" keep theirs: they name a root.
    while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == ':')) path.pop_back();
    return path;
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

namespace {

// A shell folder of the current user; "." when the shell has none.
std::string ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    if (::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return ".";
    return WithoutFinalSeparator(Utf8FromWide(path));
}

}  // namespace

std::string ApplicationDataFolder() { return ShellFolder(CSIDL_APPDATA); }

std::string CacheBaseFolder() { return ShellFolder(CSIDL_LOCAL_APPDATA); }

std::string FormerCacheBaseFolder() { return ApplicationDataFolder(); }

std::string ConfigFolder() { return ApplicationDataFolder(); }

bool CreateFolder(const std::string& path)
{
    if (path.empty()) return false;
    const std::string folder = WithoutFinalSeparator(path);
    if (FolderExists(folder)) return true;
    // Make each missing ancestor in turn; "C:" and a leading "\\server\share"
    // are never created.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !IsSeparator(folder[i])) continue;
        const std::string part = folder.substr(0, i);
        if (part.size() == 2 && part[1] == ':') continue;
        if (!FolderExists(part)) ::CreateDirectoryW(WideFromUtf8(part).c_str(), nullptr);
    }
    return FolderExists(folder);
}

bool FileExists(const std::string& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The C runtime's errno for a failed CreateFileW.
static int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    default: return EIO;
    }
}

std::FILE* OpenFileForReading(const std::string& path)
{
    // _wfopen would refuse others the right to delete or rename the file
    // while it is open; an editor saving by renaming over it then fails.
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return nullptr;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(file);
        errno = EIO;
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(descriptor, "rb");
    if (stream == nullptr) ::_close(descriptor);  // closes the handle too
    return stream;
}

std::FILE* OpenFileForWriting(const std::string& path) { return ::_wfopen(WideFromUtf8(path).c_str(), L"wb"); }

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WideFromUtf8(path).c_str()) != 0; }

bool RemoveEmptyFolder(const std::string& path)
{
    return ::RemoveDirectoryW(WideFromUtf8(WithoutFinalSeparator(path)).c_str()) != 0;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::size_t maxBytes)
{
    text.clear();
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (text.size() + n > maxBytes) {
            ok = false;
            break;
        }
        text.append(buffer, n);
    }
    ::CloseHandle(file);
    if (!ok) text.clear();
    return ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    // A unique name beside the target: the process and a counter.
    static unsigned counter = 0;
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u", ::GetCurrentProcessId(), counter++);
        temp = path + suffix;
        file = ::CreateFileW(WideFromUtf8(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, bytes) && ::FlushFileBuffers(file);
    if (!::CloseHandle(file)) ok = false;
    if (ok && !::MoveFileExW(WideFromUtf8(temp).c_str(), WideFromUtf8(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = false;
    if (!ok) ::DeleteFileW(WideFromUtf8(temp).c_str());
    return ok;
}

namespace {

// One character of a name against one of a pattern, ignoring case as the
// file system does (an ordinal comparison, not a linguistic one).
bool SameCharacter(wchar_t a, wchar_t b)
{
    return a == b || ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

bool MatchesWide(const std::wstring& name, const std::wstring& pattern)
{
    // Iterative matcher with one backtrack point for the latest "*".
    std::size_t n = 0, p = 0;
    std::size_t starP = std::wstring::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || SameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern)
{
    return MatchesWide(WideFromUtf8(name), WideFromUtf8(pattern));
}

std::vector<std::string> FindFiles(const std::string& pattern)
{
    // The folder part ends at the last separator (or the drive's colon), as
    // FindFirstFile reads the pattern; its matches are names in that folder.
    std::size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    const std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    // FindFirstFile also matches a file's 8.3 short name, so "*.zlm" finds
    // "x.zlm~" (short name X~1.ZLM) and "x.zlmx"; a match counts only when
    // its long name matches too.
    const std::wstring namePattern = WideFromUtf8(pattern.substr(folder.size()));

    std::vector<std::string> paths;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(WideFromUtf8(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return paths;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && MatchesWide(found.cFileName, namePattern))
            paths.push_back(folder + Utf8FromWide(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return paths;
}
