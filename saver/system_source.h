// Which system the saver shows next: the folder playlist or the daily
// archive ("System of the Day") with its local cache.
//
// In the folder, SystemIndex is the 1-based position in the playlist; in the
// archive it is the number of days back from now. LoadNextSystem says what it
// is doing in StatusText and reads the system into the document when it can;
// when it cannot, the document keeps what it holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "saver/archive_download.h"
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
// the body cap keep a dead or hostile server from holding a download for
// long (a sane system file is a few kilobytes). ShouldAbort is the
// download's own (saver/archive_download.h).
extern SHttpOptions g_ArchiveHttpOptions;

enum class ELoadState {
    Done,         // the next system is taken up, or could not be (StatusText says)
    Downloading,  // its archive file is on its way: ask again on a later tick
};

// Takes up the next system without waiting: the folder's file at
// SystemIndex, or the archive file of the day SystemIndex days back, read
// from the cache at once. An archive file that is not cached is downloaded
// on a thread of its own (StatusText names it meanwhile) and the call says
// Downloading; each later call looks whether it has come, and once it has
// (or has failed), it is read into the document and cached, or StatusText
// says "No Internet Connection", and the call says Done. The document is
// read into only on the calling thread.
ELoadState TryLoadNextSystem();

// TryLoadNextSystem until Done, waiting for a download (tools, tests).
void LoadNextSystem();

// A download on its way is abandoned (the saver ends), after waiting up to
// the time for its thread to stop: asked to, it ends within a tenth of a
// second or so, and the wait keeps the process from ending under it.
void AbandonArchiveDownload(std::chrono::milliseconds wait);

// The running system's next archive file while it downloads, null when none
// is on its way. Each running system has its own: the monitors' own systems
// keep theirs beside their documents (saver/monitor_systems.h).
extern std::unique_ptr<SPendingDownload> g_PendingDownload;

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

