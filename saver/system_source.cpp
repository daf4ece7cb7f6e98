// The folder playlist and the daily archive with its cache.
#include "saver/system_source.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

#include "files/line_source.h"
#include "files/system_serializer.h"
#include "saver/archive_download.h"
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

// The archive's days before the walk starts again: the days back up to the
// one that names the first archive file, which sends it back to day 1.
// Never more than ArchiveCycleBound (the window is 789 days long).
constexpr std::int32_t ArchiveCycleBound = 1000;
std::int32_t ArchiveCycleLength()
{
    for (std::int32_t k = 1; k < ArchiveCycleBound; ++k)
        if (ArchiveFileName(k) == FirstArchiveFile) return std::max(1, k - 1);
    return ArchiveCycleBound;
}

// Order "shuffle": the item at each position of this run's order (a
// playlist index, or days back less one), made anew whenever the number of
// items differs from the one it was made for.
std::vector<std::int32_t> g_ShuffledOrder;
std::int32_t ShuffledItem(std::int32_t position, std::int32_t count)
{
    if (g_ShuffledOrder.size() != static_cast<std::size_t>(count)) {
        g_ShuffledOrder.resize(static_cast<std::size_t>(count));
        std::iota(g_ShuffledOrder.begin(), g_ShuffledOrder.end(), 0);
        static std::mt19937 random = [] {
            std::random_device device;
            std::seed_seq seed{device(), device(),
                               static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
            return std::mt19937(seed);
        }();
        std::shuffle(g_ShuffledOrder.begin(), g_ShuffledOrder.end(), random);
    }
    return g_ShuffledOrder[static_cast<std::size_t>(position)];
}

bool Shuffled() { return g_Settings->Order == EOrderChoice::Shuffle; }

// Order "continue" keeps the name of every system taken up.
void RememberShown(const std::string& name)
{
    if (g_Settings->Order == EOrderChoice::Continue) SaveLastSystem(name);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CArray<std::string>& Playlist()
{
    CArray<std::string>& files = g_Settings->Files;
    if (files.IsEmpty()) {
        for (const std::string& path : FindFiles(g_Settings->Directory + PlaylistPattern)) files.Add(path);
    }
    return files;
}

void LoadFromFolder()
{
    CArray<std::string>& files = Playlist();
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
    if (Shuffled()) i = ShuffledItem(static_cast<std::int32_t>(i), static_cast<std::int32_t>(count));
    const std::string& path = files[static_cast<std::size_t>(i)];
    StatusText = LocalFileStatus + path;
    ReadLocalSystem(path);
    RememberShown(FileNameOf(path));
}

// A download that has ended, taken up on the drawing thread: read into the
// document and cached, or reported as not fetched.
void TakeUpDownload()
{
    const std::unique_ptr<SPendingDownload> pending = std::move(g_PendingDownload);
    const CArchiveDownload::SResult result = pending->Download.Take();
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
        if (!text || !WriteFileAtomically(pending->Path, text.str())) StatusText = NoConnectionStatus;
        RememberShown(pending->Name);
    } catch (const std::exception&) {
        StatusText = NoConnectionStatus;
    }
}

ELoadState LoadFromArchive()
{
    if (g_PendingDownload) {
        if (!g_PendingDownload->Download.HasEnded()) return ELoadState::Downloading;
        TakeUpDownload();
        return ELoadState::Done;
    }
    std::int32_t daysBack = SystemIndex;
    if (Shuffled()) {
        const std::int32_t days = ArchiveCycleLength();
        if (SystemIndex < 1 || SystemIndex > days) SystemIndex = 1;
        daysBack = ShuffledItem(SystemIndex - 1, days) + 1;
    }
    std::string name = ArchiveFileName(daysBack);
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
        RememberShown(name);
        return ELoadState::Done;
    }
    // The body is taken whole, off this thread, before the document is
    // touched: a failed or refused download leaves the running system alone
    // and caches nothing.
    g_PendingDownload = std::make_unique<SPendingDownload>();
    g_PendingDownload->Name = name;
    g_PendingDownload->Path = path;
    g_PendingDownload->Download.Start(ArchiveFileUrl(g_Settings->ArchiveServer, name), g_ArchiveHttpOptions);
    return ELoadState::Downloading;
}

}  // namespace

std::unique_ptr<SPendingDownload> g_PendingDownload;

ELoadState TryLoadNextSystem()
{
    if (!g_Document || !g_Settings) return ELoadState::Done;
    if (g_Settings->DownloadFromWeb || g_PendingDownload) return LoadFromArchive();
    LoadFromFolder();
    return ELoadState::Done;
}

void LoadNextSystem()
{
    // The download's own time limits end the wait.
    while (TryLoadNextSystem() == ELoadState::Downloading)
        g_PendingDownload->Download.WaitForEnd(std::chrono::milliseconds(100));
}

void AbandonArchiveDownload(std::chrono::milliseconds wait)
{
    if (g_PendingDownload) g_PendingDownload->Download.Abandon(wait);
    g_PendingDownload.reset();
}

std::int32_t PlayOrderLength()
{
    if (!g_Settings) return 1;
    if (g_Settings->DownloadFromWeb) return ArchiveCycleLength();
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::min<std::size_t>(Playlist().GetSize(), INT32_MAX)));
}

void StartPlayOrder()
{
    g_ShuffledOrder.clear();
    if (!g_Settings || g_Settings->Order != EOrderChoice::Continue || g_Settings->LastSystem.empty()) return;
    const std::string& last = g_Settings->LastSystem;
    if (g_Settings->DownloadFromWeb) {
        // The day after the last one shown is one more day back.
        const std::int32_t days = ArchiveCycleLength();
        for (std::int32_t k = 1; k <= days; ++k) {
            if (ArchiveFileName(k) == last) {
                SystemIndex = k + 1;
                return;
            }
        }
        return;
    }
    // The file after the last one shown; when that one is gone, the first
    // whose name comes after its name.
    const CArray<std::string>& files = Playlist();
    for (std::size_t i = 0; i < files.GetSize(); ++i) {
        if (FileNameOf(files[i]) == last) {
            SystemIndex = static_cast<std::int32_t>(std::min<std::size_t>(i + 2, INT32_MAX));
            return;
        }
    }
    for (std::size_t i = 0; i < files.GetSize(); ++i) {
        if (FileNameOf(files[i]) > last) {
            SystemIndex = static_cast<std::int32_t>(std::min<std::size_t>(i + 1, INT32_MAX));
            return;
        }
    }
}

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

namespace {

// Moves the systems an earlier version cached in the folder from into the
// folder to, once: each file that to lacks is copied there whole and then
// removed; one that to holds already is removed; one that cannot be read or
// copied (or is larger than any download may be) stays where it is. The
// emptied folder goes too.
void MoveFormerCache(const std::string& from, const std::string& to)
{
    if (from == to || !FolderExists(from)) return;
    for (const std::string& path : FindFiles(from + "*.zlm")) {
        const std::string target = to + path.substr(from.size());
        if (!FileExists(target)) {
            std::string text;
            if (!ReadWholeFile(path, text, g_ArchiveHttpOptions.MaxBodyBytes) || !WriteFileAtomically(target, text))
                continue;
        }
        RemoveFile(path);
    }
    RemoveEmptyFolder(from);
}

}  // namespace

std::string GetCacheFolder()
{
    if (CacheFolderPath.empty()) {
        CacheFolderPath = CacheBaseFolder() + PathSeparator + "Zelmora" + PathSeparator;
        CreateFolder(CacheFolderPath.substr(0, CacheFolderPath.size() - 1));  // a failure shows later
        const std::string former = FormerCacheBaseFolder();
        if (!former.empty()) MoveFormerCache(former + PathSeparator + "Zelmora" + PathSeparator, CacheFolderPath);
    }
    return CacheFolderPath;
}

std::string ArchiveFileUrl(const std::string& server, const std::string& name)
{
    std::string base = server.find("://") == std::string::npos ? "http://" + server : server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/SOD_archive/" + name;
}
