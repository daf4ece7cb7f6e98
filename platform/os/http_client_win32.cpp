// HTTP GET through WinINet, for the saver's daily archive on Windows.
//
// The system's pre-configured proxy settings apply. Each wait for a
// connection or for data is bounded by WinINet's own timeouts; the whole
// transfer is bounded between reads, and ShouldAbort is asked between reads.
// A body shorter than its Content-Length is a broken transfer.
#include "platform/os/http_client.h"

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <cstdlib>

namespace {

// Closes a WinINet handle when it goes out of scope.
struct SInternetHandle {
    HINTERNET Handle = nullptr;
    explicit SInternetHandle(HINTERNET h) : Handle(h) {}
    SInternetHandle(const SInternetHandle&) = delete;
    SInternetHandle& operator=(const SInternetHandle&) = delete;
    ~SInternetHandle()
    {
        if (Handle) ::InternetCloseHandle(Handle);
    }
};

bool IsHttpUrl(const std::string& url)
{
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = 1;  // asks for the scheme without copying anything
    parts.dwHostNameLength = 1;
    if (!::InternetCrackUrlA(url.c_str(), 0, 0, &parts)) return false;
    return (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS) &&
           parts.dwHostNameLength > 0;
}

void SetTimeout(HINTERNET handle, DWORD option, long milliseconds)
{
    DWORD value = milliseconds <= 0 ? 1 : static_cast<DWORD>(milliseconds);
    ::InternetSetOptionA(handle, option, &value, sizeof value);
}

// A numeric response header, or -1 when the response has none.
long long NumberHeader(HINTERNET request, DWORD header)
{
    char text[64] = "";
    DWORD size = sizeof text;
    if (!::HttpQueryInfoA(request, header, text, &size, nullptr)) return -1;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end == text || value < 0 ? -1 : value;
}

std::string LastErrorText(const char* what) { return std::string(what) + " (error " + std::to_string(::GetLastError()) + ")"; }

}  // namespace

SHttpResponse HttpGet(const std::string& url, const SHttpOptions& options)
{
    SHttpResponse response;
    if (!IsHttpUrl(url)) {
        response.Result = EHttpResult::BadUrl;
        response.Error = "not an http or https URL";
        return response;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.TotalTimeoutMilliseconds);

    const SInternetHandle session(
        ::InternetOpenA(options.UserAgent.empty() ? nullptr : options.UserAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                        nullptr, nullptr, 0));
    if (!session.Handle) {
        response.Error = LastErrorText("cannot open an internet session");
        return response;
    }
    const long stallMilliseconds = options.StallTimeoutSeconds * 1000;
    SetTimeout(session.Handle, INTERNET_OPTION_CONNECT_TIMEOUT, options.ConnectTimeoutMilliseconds);
    SetTimeout(session.Handle, INTERNET_OPTION_SEND_TIMEOUT, stallMilliseconds);
    SetTimeout(session.Handle, INTERNET_OPTION_RECEIVE_TIMEOUT, stallMilliseconds);
    SetTimeout(session.Handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, stallMilliseconds);

    // Always from the server, never stored in the user's web cache, no
    // dialogs, no cookies.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION;
    const SInternetHandle request(::InternetOpenUrlA(session.Handle, url.c_str(), nullptr, 0, flags, 0));
    if (!request.Handle) {
        response.Error = LastErrorText("no response");
        return response;
    }
    response.Status = static_cast<long>(NumberHeader(request.Handle, HTTP_QUERY_STATUS_CODE));
    if (response.Status < 200 || response.Status > 299) {
        response.Result = EHttpResult::HttpStatus;
        response.Error = "HTTP status " + std::to_string(response.Status);
        return response;
    }
    const long long length = NumberHeader(request.Handle, HTTP_QUERY_CONTENT_LENGTH);
    if (length > static_cast<long long>(options.MaxBodyBytes)) {
        response.Result = EHttpResult::TooLarge;
        response.Error = "response body too large";
        return response;
    }

    std::string body;
    char buffer[16384];
    for (;;) {
        if (options.ShouldAbort && options.ShouldAbort()) {
            response.Result = EHttpResult::Aborted;
            response.Error = "abandoned";
            return response;
        }
        if (Clock::now() > deadline) {
            response.Error = "the transfer took too long";
            return response;
        }
        DWORD n = 0;
        if (!::InternetReadFile(request.Handle, buffer, sizeof buffer, &n)) {
            response.Error = LastErrorText("the transfer broke");
            return response;
        }
        if (n == 0) break;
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
