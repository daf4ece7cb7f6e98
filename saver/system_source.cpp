// The folder playlist and the daily archive with its cache.
#include "saver/system_source.h"

#include <exception>
#include <sstream>

#include "files/line_source.h"
#include "saver/archive_download.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/clock.h"
#include "saver/services/file_system.h"

SHttpOptions g_ArchiveHttpOptions = [] {
    SHttpOptions o;
    o.UserAgent = ArchiveAgentName;
    o.ConnectTimeoutMilliseconds = 10000;
    o.TotalTimeoutMilliseconds = 60000;
    o.StallTimeoutSeconds = 15;
    o.MaxBodyBytes = 16u << 20;
    return o;
}();

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t MappingStepSeconds = 63072000;  // 730 days
constexpr int MaxMappingSteps = 50;

// Reads a local system file into the document. A file that cannot be opened
// leaves the document as it is; a read that fails part of the way leaves
// what was read by then.
void ReadLocalSystem(const std::string& path)
{
    CFileLineSource source(OpenFileForReading(path));
    if (!source.IsOpen()) return;
    try {
        g_Document->Serializer.ReadSystem(source);
    } catch (const std::exception&) {
        // Nothing to report beyond the status line; the partial system runs.
    }
}

void LoadFromFolder()
{
    CArray<std::string>& files = g_Settings->Files;
    if (files.IsEmpty()) {
        for (const std::string& path : FindFiles(g_Settings->Directory + PlaylistPattern)) files.Add(path);
    }
    const long long count = static_cast<long long>(files.GetSize());
    long long i = static_cast<long long>(SystemIndex) - 1;
    if (i < 0 || i > count - 1) {
        i = 0;
        SystemIndex = 1;
    }
    if (files.IsEmpty()) {
        StatusText = "No files found in screen saver directory '" + g_Settings->Directory + "'. Please check settings.";
        return;
    }
    const std::string& path = files[static_cast<std::size_t>(i)];
    StatusText = LocalFileStatus + path;
    ReadLocalSystem(path);
}

// The archive file on its way, and where it goes.
CArchiveDownload g_Download;
std::string g_DownloadPath;

// A download that has ended, taken up on the drawing thread: read into the
// document and cached, or reported as not fetched.
void TakeUpDownload()
{
    const CArchiveDownload::SResult result = g_Download.Take();
    // Anything else than a system (a sign-in page, a broken transfer) is a
    // failed download: neither shown nor cached, so the day is asked for
    // again. The running system stays.
    if (!result.IsSystem) {
        StatusText = NoConnectionStatus;
        return;
    }
    // Any failure from here on (memory running out while reading or writing)
    // ends as a failed download: the saver goes on with what the document holds.
    try {
        CStringLineSource source(result.Response.Body);
        g_Document->Serializer.ReadSystem(source);

        // The cache keeps the writer's rendering of what was read, under its
        // final name only once complete.
        std::ostringstream text;
        g_Document->Serializer.WriteSystem(text);
        if (!text || !WriteFileAtomically(g_DownloadPath, text.str())) StatusText = NoConnectionStatus;
    } catch (const std::exception&) {
        StatusText = NoConnectionStatus;
    }
}

ELoadState LoadFromArchive()
{
    if (g_Download.IsStarted()) {
        if (!g_Download.HasEnded()) return ELoadState::Downloading;
        TakeUpDownload();
        return ELoadState::Done;
    }
    std::string name = ArchiveFileName(SystemIndex);
    if (name == FirstArchiveFile) {
        SystemIndex = 1;
        name = ArchiveFileName(1);
    }
    StatusText = ArchiveFileStatus + name;
    if (name.empty()) {
        // A clock before the archive's days: there is no file to ask for.
        StatusText = NoConnectionStatus;
        return ELoadState::Done;
    }
    const std::string path = GetCacheFolder() + name;
    if (FileExists(path)) {
        ReadLocalSystem(path);
        return ELoadState::Done;
    }
    // The body is taken whole, off this thread, before the document is
    // touched: a failed or refused download leaves the running system alone
    // and caches nothing.
    g_DownloadPath = path;
    g_Download.Start(ArchiveFileUrl(g_Settings->ArchiveServer, name), g_ArchiveHttpOptions);
    return ELoadState::Downloading;
}

}  // namespace

ELoadState TryLoadNextSystem()
{
    if (!g_Document || !g_Settings) return ELoadState::Done;
    if (g_Settings->DownloadFromWeb || g_Download.IsStarted()) return LoadFromArchive();
    LoadFromFolder();
    return ELoadState::Done;
}

void LoadNextSystem()
{
    // The download's own time limits end the wait.
    while (TryLoadNextSystem() == ELoadState::Downloading) g_Download.WaitForEnd(std::chrono::milliseconds(100));
}

void AbandonArchiveDownload(std::chrono::milliseconds wait) { g_Download.Abandon(wait); }

std::string ArchiveFileName(std::int32_t daysBack)
{
    std::int64_t t = CurrentTime() - static_cast<std::int64_t>(daysBack) * SecondsPerDay;
    std::int64_t windowStart = 0, windowEnd = 0;
    if (!LocalTimeToSeconds({2005, 9, 17, 0, 0, 0}, windowStart) ||
        !LocalTimeToSeconds({2007, 11, 15, 0, 0, 0}, windowEnd))
        return "";
    for (int step = 0; step < MaxMappingSteps; ++step) {
        t -= MappingStepSeconds;
        if (windowStart <= t && t <= windowEnd) break;
    }
    std::string name;
    if (t < 0 || !FormatLocalTime(t, "%m-%d-%Y.zlm", name)) return "";
    return name;
}

std::string GetCacheFolder()
{
    if (CacheFolderPath.empty()) {
        CacheFolderPath = ApplicationDataFolder() + PathSeparator + "Zelmora" + PathSeparator;
        CreateFolder(CacheFolderPath.substr(0, CacheFolderPath.size() - 1));  // a failure shows later
    }
    return CacheFolderPath;
}

std::string ArchiveFileUrl(const std::string& server, const std::string& name)
{
    std::string base = server.find("://") == std::string::npos ? "http://" + server : server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/SOD_archive/" + name;
}
