// HTTP GET with libcurl, one easy handle driven through a multi handle so that
// ShouldAbort is asked ten times a second.
#include "saver/services/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace {

// How often a transfer looks at ShouldAbort, whatever the network does.
constexpr int AbortCheckMilliseconds = 100;

// What WriteBody fills while libcurl delivers data. HttpGet owns it on its stack and libcurl holds
// a plain pointer to it, so it must outlive Perform.
struct STransfer {
    std::string Body;
    std::size_t MaxBodyBytes = 0;
    // Kept apart from the transfer's result, because a refused chunk reaches the caller as an
    // ordinary write error.
    bool TooLarge = false;
};

// Called by libcurl once for each chunk of the body. Returning any count other than the bytes
// offered makes libcurl end the transfer.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<STransfer*>(user);
    const std::size_t bytes = size * count;
    // The test comes before the append, so Body never grows past the limit. With a limit of 100
    // and 90 bytes held, a chunk of 10 is kept and one of 11 is refused.
    if (transfer->Body.size() + bytes > transfer->MaxBodyBytes) {
        transfer->TooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->Body.append(data, bytes);
    return bytes;
}

// Runs the transfer through a multi handle, waking at least every
// AbortCheckMilliseconds to ask ShouldAbort. Returns the transfer's result;
// aborted says whether ShouldAbort ended it.
CURLcode Perform(CURL* curl, const std::function<bool()>& shouldAbort, bool& aborted)
{
    aborted = false;
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLcode code = CURLE_OK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    // Completion is tested before ShouldAbort, so a transfer that has just finished is never
    // reported as aborted.
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int left = 0;
            // The easy handle's own result comes only through this queue; curl_multi_perform
            // reports just the state of the multi handle.
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) code = message->data.result;
            }
            break;
        }
        if (shouldAbort && shouldAbort()) {
            // The code stays CURLE_OK here, so the caller must look at aborted before it looks at
            // the result.
            aborted = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, AbortCheckMilliseconds, nullptr);
    }
    // The easy handle is detached before the multi handle goes, and stays alive for HttpGet to
    // query and clean up.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}

bool HasHttpScheme(const std::string& url)
{
    std::string scheme;
    for (const char c : url) {
        if (c == ':') break;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3 &&
           url.compare(scheme.size(), 3, "://") == 0;
}

void InitialiseCurlOnce()
{
    // Global initialisation must not run twice at the same time, so concurrent first calls to
    // HttpGet wait here for one of them to do it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

SHttpResponse HttpGet(const std::string& url, const SHttpOptions& options)
{
    SHttpResponse response;
    if (!HasHttpScheme(url)) {
        response.Result = EHttpResult::BadUrl;
        response.Error = "not an http or https URL";
        return response;
    }
    InitialiseCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.Error = "cannot start libcurl";
        return response;
    }

    STransfer transfer;
    transfer.MaxBodyBytes = options.MaxBodyBytes;
    // Starts empty so that the code below can tell whether libcurl wrote a message, and falls back
    // to curl_easy_strerror if not.
    char errorText[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme check above sees only the first URL; this holds redirects to the same two
    // schemes.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    if (!options.UserAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.UserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMilliseconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.TotalTimeoutMilliseconds);
    // Together with the next option: less than 1 byte a second for StallTimeoutSeconds ends the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.StallTimeoutSeconds);
    // Refuses a body whose announced length is over the limit; WriteBody catches one that comes
    // without a length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    bool aborted = false;
    const CURLcode code = Perform(curl, options.ShouldAbort, aborted);
    // Status and content type are read before cleanup, because the content type string belongs to
    // the easy handle. Both are filled in for failed transfers too, if a response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
    const char* contentType = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        response.ContentType = contentType;
    curl_easy_cleanup(curl);

    // The order of the tests matters: an abort leaves the code at CURLE_OK, and an oversized body
    // leaves a write error that would otherwise count as Failed.
    if (aborted) {
        response.Result = EHttpResult::Aborted;
        response.Error = "abandoned";
    } else if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.Result = EHttpResult::TooLarge;
        response.Error = "response body too large";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        response.Result = EHttpResult::BadUrl;
        response.Error = errorText[0] ? errorText : curl_easy_strerror(code);
    } else if (code != CURLE_OK) {
        response.Result = EHttpResult::Failed;
        response.Error = errorText[0] ? errorText : curl_easy_strerror(code);
    } else if (response.Status < 200 || response.Status > 299) {
        response.Result = EHttpResult::HttpStatus;
        response.Error = "HTTP status " + std::to_string(response.Status);
    } else {
        response.Result = EHttpResult::Ok;
        // The body is handed over only on success; after an HTTP error status it is dropped.
        response.Body = std::move(transfer.Body);
    }
    return response;
}
