// Which system the saver shows next: the folder playlist or the daily
// archive ("System of the Day") with its local cache.
//
// In the folder, SystemIndex is the 1-based position in the playlist; in the
// archive it is the number of days back from now. LoadNextSystem says what it
// is doing in StatusText and reads the system into the document when it can;
// when it cannot, the document keeps what it holds.
#pragma once

#include <cstdint>
#include <string>

#include "saver/services/http_client.h"

// Status texts.
inline constexpr const char* LocalFileStatus = "Local File: ";
inline constexpr const char* ArchiveFileStatus = "ZLM System of the Day Archive File: ";
inline constexpr const char* NoConnectionStatus = "No Internet Connection";

// The playlist pattern appended to Directory, and the archive's first file.
inline constexpr const char* PlaylistPattern = "*.zlm";
inline constexpr const char* FirstArchiveFile = "09-17-2005.zlm";
inline constexpr const char* ArchiveAgentName = "ZLM Internet Session";

// How archive downloads are made. The agent name is fixed; the timeouts and
// the body cap keep a dead or hostile server from freezing the saver (a sane
// system file is a few kilobytes), and the host adds a ShouldAbort check so
// that it stays responsive during a download.
extern SHttpOptions g_ArchiveHttpOptions;

// Takes up the next system: the folder's file at SystemIndex or the archive
// file of the day SystemIndex days back.
void LoadNextSystem();

// Starts this run's order of systems (the Order setting): "shuffle" makes a
// new order of the items, each once; "continue" sets SystemIndex to the
// position after LastSystem (a file gone from the folder: the first one
// whose name comes after its name; the archive: one day further back).
// Called when the saver window is created, after the settings are loaded.
void StartPlayOrder();

// How many positions SystemIndex takes before it starts again: the
// playlist's files (at least 1), or the archive's days before the walk
// starts again.
std::int32_t PlayOrderLength();

// The archive file name for daysBack days before now (local time), mapped
// into the archive's window by steps of 730 days: "%m-%d-%Y.zlm", or "" when
// the time lies before 1970.
std::string ArchiveFileName(std::int32_t daysBack);

// The cache folder of the daily archive (CacheBaseFolder() + "/Zelmora/",
// "\\Zelmora\\" on Windows), computed and created on the first call, which
// also moves into it what an earlier version cached under
// FormerCacheBaseFolder().
std::string GetCacheFolder();

// The URL of an archive file on a server given as "http://host[:port]",
// "https://..." or a bare "host[:port]" (then http).
std::string ArchiveFileUrl(const std::string& server, const std::string& name);

