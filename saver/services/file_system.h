// Files and folders: the user's XDG folders, folder creation, existence
// tests, whole-file reading with a size cap, atomic replacement of a file and
// the wildcard listing behind the saver's folder playlist.
//
// Paths are UTF-8 byte strings with the platform's separator: "/" on POSIX
// systems, "\\" on Windows (where they reach the system through its wide
// functions, so that any name a user's folders hold works). One
// implementation per platform: platform/os/file_system.cpp and
// platform/os/file_system_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The separator that ends a folder path such as the saver's Directory.
extern const char PathSeparator;

// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share (the
// home folder from the password database when HOME is unset); on Windows the
// user's application-data folder (CSIDL_APPDATA). No final separator.
std::string ApplicationDataFolder();

// The folder under which a cache of downloads belongs: on Windows the
// user's local application-data folder (CSIDL_LOCAL_APPDATA), which does not
// follow the user from machine to machine as the roaming one does;
// elsewhere ApplicationDataFolder(). No final separator.
std::string CacheBaseFolder();

// Where versions before this one kept that cache, when it was another
// folder: on Windows the roaming ApplicationDataFolder(); elsewhere "".
std::string FormerCacheBaseFolder();

// $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config.
std::string ConfigFolder();

// Creates the folder and any missing parents (mode 0700 for new ones).
// True when the folder exists afterwards.
bool CreateFolder(const std::string& path);

// True when path names a regular file (symbolic links followed).
bool FileExists(const std::string& path);

// True when path names a folder (symbolic links followed).
bool FolderExists(const std::string& path);

// Opens a file for reading in binary mode, as fopen(path, "rb") does with a
// UTF-8 path; null (errno set) when it cannot be opened. On Windows others
// may still write, rename or delete the file meanwhile, as editors that save
// by renaming over it do.
std::FILE* OpenFileForReading(const std::string& path);

// Creates or truncates a file for writing in binary mode, as
// fopen(path, "wb") does with a UTF-8 path; null (errno set) on failure.
std::FILE* OpenFileForWriting(const std::string& path);

// Deletes a file; false when it could not be deleted.
bool RemoveFile(const std::string& path);

// Deletes a folder that is empty; false when it is not empty, or could not
// be deleted.
bool RemoveEmptyFolder(const std::string& path);

// Reads the whole file into text. False when it cannot be opened or read, or
// when it holds more than maxBytes bytes (text is then left empty).
bool ReadWholeFile(const std::string& path, std::string& text, std::size_t maxBytes);

// Replaces (or creates) the file with exactly these bytes: they are written
// to a new temporary file in the same folder, flushed to disk and renamed
// over path. On any failure the temporary file is removed, path keeps what
// it held before, and the result is false. A temporary file that a writer
// killed part of the way left behind is removed by the next write of path.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// Lists the regular files matching a wildcard pattern. On Windows this is
// FindFirstFile/FindNextFile in its order, with the folder part (up to the
// last separator) before each name, keeping only the matches whose long name
// matches by MatchesWildcard (FindFirstFile also matches 8.3 short names).
// Elsewhere the files are sorted by name:
//
// The pattern is split at its last "/": the part up to and including it is
// the folder, taken literally (no wildcard has any meaning there); an empty
// folder part means the current folder. In the rest, "*" matches any run of
// characters and "?" one character, ignoring ASCII case; nothing else is
// special. Each result is the folder part followed by the file name, so the
// pattern "/srv/sys*.zlm" finds "/srv/sys1.zlm" in the folder "/srv/", and
// "*.zlm" gives bare names in the current folder.
std::vector<std::string> FindFiles(const std::string& pattern);

// True when name matches a file-name pattern by the rules of FindFiles on
// POSIX systems: "*" any run, "?" one character. On POSIX systems case is
// ignored for ASCII letters and "?" stands for one byte; on Windows the
// names are compared in UTF-16, "?" stands for one UTF-16 unit and case is
// ignored as the file system ignores it.
bool MatchesWildcard(const std::string& name, const std::string& pattern);
