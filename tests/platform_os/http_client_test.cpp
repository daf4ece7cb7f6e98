/*
 * Runs HttpGet against a test archive server and checks its result codes, with the body or the
 * time taken where they matter. One fixture owns a temporary folder and the server built on it.
 * Tests set a mode for a file name where they need a failure, then request the name through Url
 * under the short limits from Quick. The failure modes share one parameterized test on a derived
 * fixture.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "saver/services/http_client.h"
#include "tests/saver/support/archive_server.h"
#include "tests/saver/support/temp_folder.h"

namespace {

class HttpClient : public testing::Test {
protected:
    // The server takes the folder's path, so the folder is made first and deleted last.
    // HttpFailure is a suite of its own: this runs again for it and refills both pointers.
    static void SetUpTestSuite()
    {
        s_folder = new CTempFolder;
        s_folder->WriteFile("a.zlm", "first line\nsecond line\n");
        s_server = new CArchiveServer(s_folder->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_folder;
    }

    static SHttpOptions Quick()
    {
        SHttpOptions o;
        o.UserAgent = "ZLM Internet Session";
        o.ConnectTimeoutMilliseconds = 2000;
        o.TotalTimeoutMilliseconds = 3000;
        o.StallTimeoutSeconds = 2;
        return o;
    }
    static std::string Url(const std::string& name) { return s_server->Address() + "/SOD_archive/" + name; }

    static CTempFolder* s_folder;
    static CArchiveServer* s_server;
};
CTempFolder* HttpClient::s_folder = nullptr;
CArchiveServer* HttpClient::s_server = nullptr;

TEST_F(HttpClient, FetchesTheWholeBody)
{
    const SHttpResponse r = HttpGet(Url("a.zlm"), Quick());
    EXPECT_EQ(r.Result, EHttpResult::Ok) << r.Error;
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "first line\nsecond line\n");
}

struct SFailure {
    const char* Mode;
    EHttpResult Result;
};

class HttpFailure : public HttpClient, public testing::WithParamInterface<SFailure> {};

TEST_P(HttpFailure, GivesNoBody)
{
    const std::string name = std::string("fail-") + GetParam().Mode + ".zlm";
    // At 20,000 bytes the file stays under the 100,000 limit set below, so its own size cannot
    // cause TooLarge.
    s_folder->WriteFile(name, std::string(20000, 'x'));
    s_server->SetMode(name, GetParam().Mode);
    SHttpOptions options = Quick();
    options.MaxBodyBytes = 100000;
    const auto start = std::chrono::steady_clock::now();
    const SHttpResponse r = HttpGet(Url(name), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.Result, GetParam().Result) << r.Error;
    EXPECT_TRUE(r.Body.empty());
    EXPECT_LT(seconds, 10.0);  // bounded by the timeouts, not by the server
}

INSTANTIATE_TEST_SUITE_P(Modes, HttpFailure, testing::Values(
    SFailure{"404", EHttpResult::HttpStatus},
    SFailure{"500", EHttpResult::HttpStatus},
    SFailure{"hang", EHttpResult::Failed},
    SFailure{"break", EHttpResult::Failed},
    SFailure{"big", EHttpResult::TooLarge},
    SFailure{"redirect-ftp", EHttpResult::BadUrl}),
    [](const testing::TestParamInfo<SFailure>& info) {
        // GoogleTest names allow only letters, digits and underscores, so "redirect-ftp" becomes
        // "Moderedirect_ftp".
        std::string n = info.param.Mode;
        for (char& c : n) if (c == '-') c = '_';
        return "Mode" + n;
    });

TEST_F(HttpClient, RefusesOtherSchemes)
{
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "127.0.0.1/x", ""})
        EXPECT_EQ(HttpGet(url, Quick()).Result, EHttpResult::BadUrl) << url;
}

TEST_F(HttpClient, NothingListeningFailsQuickly)
{
    // Relies on port 1 of the local machine having no listener.
    const SHttpResponse r = HttpGet("http://127.0.0.1:1/x", Quick());
    EXPECT_EQ(r.Result, EHttpResult::Failed);
}

TEST_F(HttpClient, AbortHookEndsAHangingTransfer)
{
    s_server->SetMode("abort.zlm", "hang");
    SHttpOptions options = Quick();
    // Both limits are raised to a minute so that the hook ends the transfer; under Quick's 3
    // seconds a timeout could come first and give Failed.
    options.TotalTimeoutMilliseconds = 60000;
    options.StallTimeoutSeconds = 60;
    int calls = 0;
    // The first call lets the transfer go on and the second stops it, so the hook must be asked
    // repeatedly.
    options.ShouldAbort = [&calls] { return ++calls >= 2; };
    const SHttpResponse r = HttpGet(Url("abort.zlm"), options);
    EXPECT_EQ(r.Result, EHttpResult::Aborted);
    EXPECT_GE(calls, 2);
}

}  // namespace
