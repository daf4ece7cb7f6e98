// HTTP GET for the saver's daily archive: libcurl on POSIX systems
// (platform/os/http_client.cpp), WinINet on Windows (http_client_win32.cpp).
//
// A response body is taken whole into memory (up to a cap) before anyone
// reads it, so a transfer that breaks part of the way never hands a
// truncated body to the caller. Only http and https are spoken, redirects are
// followed only to http and https (at most 5), and the system's proxy
// settings (the http_proxy/https_proxy/no_proxy environment) apply.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct SHttpOptions {
    std::string UserAgent;                       // sent as User-Agent when not empty
    long ConnectTimeoutMilliseconds = 10000;     // to have a connection
    long TotalTimeoutMilliseconds = 60000;       // for the whole transfer
    long StallTimeoutSeconds = 15;               // no byte arriving for this long ends it
    std::size_t MaxBodyBytes = 16u << 20;        // a longer body fails the request
    // Asked at least ten times a second, on the thread that called HttpGet;
    // returning true abandons the transfer.
    std::function<bool()> ShouldAbort;
};

enum class EHttpResult {
    Ok,           // a 2xx status and the whole body
    BadUrl,       // not an http or https URL
    Failed,       // no connection, a broken transfer, a timeout
    HttpStatus,   // the server answered with a status outside 200..299
    TooLarge,     // the body is longer than MaxBodyBytes
    Aborted,      // ShouldAbort said so
};

struct SHttpResponse {
    EHttpResult Result = EHttpResult::Failed;
    long Status = 0;      // the HTTP status, when a response came
    std::string Body;     // the body; empty unless Result is Ok
    std::string ContentType;  // the Content-Type header as sent (e.g. "text/html; charset=utf-8"), or empty
    std::string Error;    // a short description of a failure
};

SHttpResponse HttpGet(const std::string& url, const SHttpOptions& options);
