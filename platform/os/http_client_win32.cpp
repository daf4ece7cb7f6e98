// HTTP GET through WinINet, for the saver's daily archive on Windows.
//
// The system's pre-configured proxy settings apply. The transfer runs on a
// worker thread while the caller watches the clock: WinINet's own timeouts
// are set too, but not every WinINet honours them while it waits for the
// response headers (Wine's does not), so the caller gives up on its own when
// no byte has come for the stall time, when the whole transfer is over its
// time or when ShouldAbort says so. It then leaves the worker behind: a
// WinINet handle is never closed while another thread is inside a call on
// it, so the worker alone closes its handles, once its call has returned
// (it reads no further). At most MaxWaitingTransfers workers are left
// waiting on their servers at once; beyond that a request fails at once.
// A body shorter than its Content-Length is a broken transfer.
//
// Every WinINet call is a wide (W) one: the URL and the agent name are UTF-8
// here and UTF-16 there, never the ANSI code page's reading of the bytes.
// A wide URL's host goes out as an international domain name; its path is
// sent in UTF-8 by Windows' WinINet but its query in the ANSI code page (and
// Wine's sends the path so too), so the path, query and fragment are
// percent-encoded as UTF-8 here first (RFC 3986), which every WinINet sends
// as it stands.
#include "saver/services/http_client.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/wide_text_win32.h"

namespace {

// The URL with every byte outside ASCII after its authority written as %XX.
std::string PercentEncodedUrl(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : url.find_first_of("/?#", scheme + 3);
    if (start == std::string::npos) return url;
    static const char Hex[] = "0123456789ABCDEF";
    std::string out = url.substr(0, start);
    for (std::size_t i = start; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

bool IsHttpUrl(const std::wstring& url)
{
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = 1;  // asks for the scheme without copying anything
    parts.dwHostNameLength = 1;
    if (!::InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return false;
    return (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS) &&
           parts.dwHostNameLength > 0;
}

void SetTimeout(HINTERNET handle, DWORD option, long milliseconds)
{
    DWORD value = milliseconds <= 0 ? 1 : static_cast<DWORD>(milliseconds);
    ::InternetSetOptionW(handle, option, &value, sizeof value);
}

// A numeric response header, or -1 when the response has none.
long long NumberHeader(HINTERNET request, DWORD header)
{
    wchar_t text[64] = L"";
    DWORD size = sizeof text;  // in bytes
    if (!::HttpQueryInfoW(request, header, text, &size, nullptr)) return -1;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text, &end, 10);
    return end == text || value < 0 ? -1 : value;
}

std::string LastErrorText(const char* what) { return std::string(what) + " (error " + std::to_string(::GetLastError()) + ")"; }

using Clock = std::chrono::steady_clock;

constexpr int MaxWaitingTransfers = 4;
std::atomic<int> g_Workers{0};  // worker threads alive, waiting on a server or finishing

// What the worker and the caller share. The worker owns the transfer and
// its handles; the caller only watches, and may give up on it.
struct STransfer {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
    Clock::time_point LastProgress = Clock::now();
    bool Responded = false;  // the response headers have come
    std::atomic<bool> Abandoned{false};  // the caller has given up: read no further
    HINTERNET Session = nullptr;
    SHttpResponse Response;
};

void Progress(STransfer& t)
{
    std::lock_guard<std::mutex> lock(t.Mutex);
    t.LastProgress = Clock::now();
    t.Responded = true;
}

// The request itself, on the worker thread.
SHttpResponse Transfer(STransfer& t, const std::wstring& url, const SHttpOptions& options)
{
    SHttpResponse response;
    // Always from the server, never stored in the user's web cache, no
    // dialogs, no cookies.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
    HINTERNET request = ::InternetOpenUrlW(t.Session, url.c_str(), nullptr, 0, flags, 0);
    if (!request) {
        response.Error = LastErrorText("no response");
        return response;
    }
    Progress(t);
    struct SCloser {
        HINTERNET Handle;
        ~SCloser() { ::InternetCloseHandle(Handle); }
    } closer{request};

    response.Status = static_cast<long>(NumberHeader(request, HTTP_QUERY_STATUS_CODE));
    if (response.Status < 200 || response.Status > 299) {
        response.Result = EHttpResult::HttpStatus;
        response.Error = "HTTP status " + std::to_string(response.Status);
        return response;
    }
    {
        wchar_t type[256] = L"";
        DWORD size = sizeof type;  // in bytes; afterwards the text's, without its zero
        if (::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, type, &size, nullptr))
            response.ContentType = Utf8FromWide(std::wstring(type, size / sizeof(wchar_t)));
    }
    const long long length = NumberHeader(request, HTTP_QUERY_CONTENT_LENGTH);
    if (length > static_cast<long long>(options.MaxBodyBytes)) {
        response.Result = EHttpResult::TooLarge;
        response.Error = "response body too large";
        return response;
    }
    std::string body;
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        if (!::InternetReadFile(request, buffer, sizeof buffer, &n)) {
            response.Error = LastErrorText("the transfer broke");
            return response;
        }
        if (n == 0) break;
        if (t.Abandoned) {
            response.Error = "abandoned";
            return response;
        }
        Progress(t);
        if (body.size() + n > options.MaxBodyBytes) {
            response.Result = EHttpResult::TooLarge;
            response.Error = "response body too large";
            return response;
        }
        body.append(buffer, n);
    }
    if (length >= 0 && static_cast<long long>(body.size()) != length) {
        response.Error = "the transfer broke";
        return response;
    }
    response.Result = EHttpResult::Ok;
    response.Body = std::move(body);
    return response;
}

}  // namespace

SHttpResponse HttpGet(const std::string& utf8Url, const SHttpOptions& options)
{
    SHttpResponse response;
    const std::wstring url = WideFromUtf8(PercentEncodedUrl(utf8Url));
    if (!IsHttpUrl(url)) {
        response.Result = EHttpResult::BadUrl;
        response.Error = "not an http or https URL";
        return response;
    }
    if (g_Workers.load() >= MaxWaitingTransfers) {
        response.Error = "earlier transfers still wait on their servers";
        return response;
    }
    auto transfer = std::make_shared<STransfer>();
    const std::wstring agent = WideFromUtf8(options.UserAgent);
    transfer->Session = ::InternetOpenW(agent.empty() ? nullptr : agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                        nullptr, 0);
    if (!transfer->Session) {
        response.Error = LastErrorText("cannot open an internet session");
        return response;
    }
    const long stallMilliseconds = options.StallTimeoutSeconds * 1000;
    SetTimeout(transfer->Session, INTERNET_OPTION_CONNECT_TIMEOUT, options.ConnectTimeoutMilliseconds);
    SetTimeout(transfer->Session, INTERNET_OPTION_SEND_TIMEOUT, stallMilliseconds);
    SetTimeout(transfer->Session, INTERNET_OPTION_RECEIVE_TIMEOUT, stallMilliseconds);
    SetTimeout(transfer->Session, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, stallMilliseconds);

    ++g_Workers;
    std::thread worker([transfer, url, options] {
        SHttpResponse result = Transfer(*transfer, url, options);
        // Every call on the session has returned: this thread closes it.
        ::InternetCloseHandle(transfer->Session);
        {
            std::lock_guard<std::mutex> lock(transfer->Mutex);
            transfer->Response = std::move(result);
            transfer->Done = true;
            transfer->Changed.notify_all();
        }
        --g_Workers;
    });

    // Until the worker is done, or a limit ends the transfer.
    const Clock::time_point start = Clock::now();
    const auto total = std::chrono::milliseconds(options.TotalTimeoutMilliseconds);
    const auto connect = std::chrono::milliseconds(options.ConnectTimeoutMilliseconds);
    const auto stall = std::chrono::milliseconds(stallMilliseconds);
    EHttpResult ended = EHttpResult::Ok;
    {
        std::unique_lock<std::mutex> lock(transfer->Mutex);
        while (!transfer->Done) {
            transfer->Changed.wait_for(lock, std::chrono::milliseconds(100));
            if (transfer->Done) break;
            const Clock::time_point now = Clock::now();
            // Before the first byte the connection and the stall time both
            // apply; after it, the stall time alone.
            const bool stalled =
                now - transfer->LastProgress > stall + (transfer->Responded ? Clock::duration() : connect);
            if (now - start > total || stalled) {
                ended = EHttpResult::Failed;
                break;
            }
            if (options.ShouldAbort) {
                lock.unlock();
                const bool abort = options.ShouldAbort();
                lock.lock();
                if (abort) {
                    ended = EHttpResult::Aborted;
                    break;
                }
            }
        }
    }
    if (ended != EHttpResult::Ok) {
        // The worker finishes when its call returns (WinINet's timeouts, the
        // server closing), holding only its own copy of the state.
        transfer->Abandoned = true;
        worker.detach();
        response.Result = ended;
        response.Error = ended == EHttpResult::Aborted ? "abandoned" : "timed out";
        return response;
    }
    worker.join();
    return std::move(transfer->Response);
}
