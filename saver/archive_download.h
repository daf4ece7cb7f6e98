// An archive file fetched on a thread of its own, so that the saver goes on
// drawing while it comes.
//
// The thread owns the transfer and a copy of everything it needs: the URL,
// the options and a document of its own in which it checks that the body
// holds a system. The drawing thread only looks whether the download has
// ended and takes its result; the saver's document is never touched by the
// thread. Abandon asks the transfer to stop (the HTTP client looks at least
// ten times a second); the thread then ends on its own.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "saver/services/http_client.h"

class CArchiveDownload {
public:
    struct SResult {
        SHttpResponse Response;
        bool IsSystem = false;  // a 2xx answer whose body holds a system and is not a web page
    };

    CArchiveDownload() = default;
    CArchiveDownload(const CArchiveDownload&) = delete;
    CArchiveDownload& operator=(const CArchiveDownload&) = delete;
    ~CArchiveDownload() { Abandon(); }

    // Starts fetching url (a download already started is abandoned).
    // options.ShouldAbort is replaced by the download's own.
    void Start(const std::string& url, SHttpOptions options);
    // Started and not yet taken or abandoned.
    bool IsStarted() const { return m_state != nullptr; }
    // The transfer has ended (finished, failed or refused).
    bool HasEnded() const;
    // Waits until it has ended or the time has passed; true when it has ended.
    bool WaitForEnd(std::chrono::milliseconds limit) const;
    // The result once HasEnded; the download is then no longer started.
    SResult Take();
    // Asks the transfer to stop and forgets it, after waiting up to the time
    // for its thread to end.
    void Abandon(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    struct SState;
    std::shared_ptr<SState> m_state;
};

// A system's next archive file on its way, with its name and where it goes.
struct SPendingDownload {
    CArchiveDownload Download;
    std::string Name;  // the file name, such as "06-05-2006.zlm"
    std::string Path;  // its place in the cache
};

// True when a response holds a system: not declared as a web page (a
// network's sign-in page answers every request with one, status 200), and
// with at least one planet that the reader finds in its body.
bool IsSystemDownload(const SHttpResponse& response);
