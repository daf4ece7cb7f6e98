// The folder playlist and the daily archive with its cache.
#include "saver/system_source.h"

#include <exception>
#include <sstream>

#include "files/line_source.h"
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

// True when a Content-Type names a web page: a network's sign-in page (a
// hotel's, an airport's) answers every request with one, status 200.
bool IsWebPageType(const std::string& contentType)
{
    std::string type;
    for (const char c : contentType) {
        if (c == ';') break;
        if (c == ' ' || c == '\t') continue;
        type += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return type == "text/html" || type == "application/xhtml+xml";
}

// True when a downloaded body holds a system: not declared as a web page,
// and with at least one planet that the reader finds in it.
bool IsSystemDownload(const SHttpResponse& response)
{
    if (IsWebPageType(response.ContentType)) return false;
    CSystemDocument received;
    CStringLineSource source(response.Body);
    CSystemSerializer(received).ReadSystem(source);
    return !received.Planets.IsEmpty();
}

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

void LoadFromArchive()
{
    std::string name = ArchiveFileName(SystemIndex);
    if (name == FirstArchiveFile) {
        SystemIndex = 1;
        name = ArchiveFileName(1);
    }
    StatusText = ArchiveFileStatus + name;
    if (name.empty()) {
        // A clock before the archive's days: there is no file to ask for.
        StatusText = NoConnectionStatus;
        return;
    }
    const std::string path = GetCacheFolder() + name;
    if (FileExists(path)) {
        ReadLocalSystem(path);
        return;
    }

    // The body is taken whole before the document is touched: a failed or
    // refused download leaves the running system alone and caches nothing.
    const SHttpResponse response = HttpGet(ArchiveFileUrl(g_Settings->ArchiveServer, name), g_ArchiveHttpOptions);
    if (response.Result != EHttpResult::Ok) {
        StatusText = NoConnectionStatus;
        return;
    }
    // Any failure from here on (memory running out while reading or writing)
    // ends as a failed download: the saver goes on with what the document holds.
    try {
        // Anything else than a system (a sign-in page) is a failed download:
        // neither shown nor cached, so the day is asked for again.
        if (!IsSystemDownload(response)) {
            StatusText = NoConnectionStatus;
            return;
        }
        CStringLineSource source(response.Body);
        g_Document->Serializer.ReadSystem(source);

        // The cache keeps the writer's rendering of what was read, under its
        // final name only once complete.
        std::ostringstream text;
        g_Document->Serializer.WriteSystem(text);
        if (!text || !WriteFileAtomically(path, text.str())) StatusText = NoConnectionStatus;
    } catch (const std::exception&) {
        StatusText = NoConnectionStatus;
    }
}

}  // namespace

void LoadNextSystem()
{
    if (!g_Document || !g_Settings) return;
    if (g_Settings->DownloadFromWeb) LoadFromArchive();
    else LoadFromFolder();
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
