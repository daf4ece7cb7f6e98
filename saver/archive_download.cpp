// An archive file fetched on a thread of its own.
#include "saver/archive_download.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "files/line_source.h"
#include "files/system_serializer.h"
#include "model/system_document.h"

// Runs a single HTTP fetch on a detached thread and hands the outcome back through a block of
// state that the object and the thread own jointly. Start creates the block, the thread fills
// Result and sets HasEnded under Mutex, and Take moves the result out and drops the object's
// share. Abandon drops that share early; the thread's own share keeps the block alive until it
// finishes.
struct CArchiveDownload::SState {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool HasEnded = false;
    std::atomic<bool> Abandoned{false};
    SResult Result;
};

namespace {

bool IsWebPageType(const std::string& contentType)
{
    std::string type;
    // Parameters are cut off, blanks dropped and ASCII capitals lowered, so "Text/HTML;
    // charset=utf-8" compares as "text/html".
    for (const char c : contentType) {
        if (c == ';') break;
        if (c == ' ' || c == '\t') continue;
        type += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return type == "text/html" || type == "application/xhtml+xml";
}

}  // namespace

bool IsSystemDownload(const SHttpResponse& response)
{
    // A response without a declared type passes here and is judged by its body alone.
    if (response.Result != EHttpResult::Ok || IsWebPageType(response.ContentType)) return false;
    CSystemDocument received;
    CStringLineSource source(response.Body);
    CSystemSerializer(received).ReadSystem(source);
    return !received.Planets.IsEmpty();
}

void CArchiveDownload::Start(const std::string& url, SHttpOptions options)
{
    Abandon();
    auto state = std::make_shared<SState>();
    options.ShouldAbort = [state] { return state->Abandoned.load(); };
    std::thread([state, url, options = std::move(options)] {
        SResult result;
        try {
            result.Response = HttpGet(url, options);
            result.IsSystem = !state->Abandoned && IsSystemDownload(result.Response);
        } catch (const std::exception&) {
            // Memory running out while the body came or was read: a failed download.
            result = SResult{};
        }
        // Result and flag change under one lock, so whoever sees HasEnded true finds the result
        // complete.
        std::lock_guard<std::mutex> lock(state->Mutex);
        state->Result = std::move(result);
        state->HasEnded = true;
        state->Ended.notify_all();
    }).detach();
    // Set only once the thread runs: if creating it throws, the download counts as not started.
    m_state = std::move(state);
}

bool CArchiveDownload::HasEnded() const
{
    if (!m_state) return false;
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return m_state->HasEnded;
}

bool CArchiveDownload::WaitForEnd(std::chrono::milliseconds limit) const
{
    if (!m_state) return false;
    std::unique_lock<std::mutex> lock(m_state->Mutex);
    // The predicate also covers a transfer that ended before the wait began.
    return m_state->Ended.wait_for(lock, limit, [this] { return m_state->HasEnded; });
}

CArchiveDownload::SResult CArchiveDownload::Take()
{
    SResult result;
    if (!m_state) return result;
    {
        // The lock must be gone before the reset below, which may destroy the mutex.
        std::lock_guard<std::mutex> lock(m_state->Mutex);
        result = std::move(m_state->Result);
    }
    m_state.reset();
    return result;
}

void CArchiveDownload::Abandon(std::chrono::milliseconds wait)
{
    if (!m_state) return;
    // Raised before the wait, so that the wait is for a transfer already asked to stop.
    m_state->Abandoned = true;
    if (wait.count() > 0) WaitForEnd(wait);
    m_state.reset();
}
