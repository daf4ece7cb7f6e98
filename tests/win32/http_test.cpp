// WinINet against a real HTTP server on 127.0.0.1 (Winsock, in this
// process): a 2xx body is taken whole; 404, 500, a server that never
// answers, a transfer that breaks and an endless body all fail; and the
// archive caches nothing but the 200.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/clock.h"
#include "saver/services/file_system.h"
#include "saver/services/http_client.h"
#include "saver/system_source.h"

namespace {

// Two planets, the number the archive test expects in the document after a good download.
const char* const SystemText =
    "Simulation Settings\n\tTimestep\t0.001\n\nPlanet\n\tName\t\"Ada\"\n\tMass\t1\n\tPosition\t1,0,0\n\n"
    "Planet\n\tName\t\"Bea\"\n\tMass\t2\n\tPosition\t-1,0,0\n";

// A network's sign-in page, answered with status 200 to every request.
const char* const SignInPage =
    "<!DOCTYPE html>\n<html><head><title>Welcome to Airport Wi-Fi</title></head>\n"
    "<body><form action=\"/login\"><input name=\"accept\"> Accept the terms</form></body></html>\n";

// SignIn declares the page as text/html, SignInPlain as text/plain.
enum class EServe { Ok, NotFound, ServerError, Silent, Broken, Endless, SignIn, SignInPlain };

// Serves one way on 127.0.0.1, one connection at a time, until destroyed.
class CTestServer {
public:
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns, even if Run has not reached accept yet.
    explicit CTestServer(EServe serve) : m_serve(serve)
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Loopback only: the server cannot be reached from another machine.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets Windows choose a free port, which getsockname reads back below, so servers
        // do not collide over a fixed number.
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        int size = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // The order matters. m_stop releases a Serve that is waiting or sending without end, closing
    // the listener makes a blocked accept return so that Run ends, and only then can join succeed.
    // Winsock is given up last, when the thread no longer uses it.
    ~CTestServer()
    {
        m_stop = true;
        ::closesocket(m_listener);
        m_thread.join();
        ::WSACleanup();
    }
    std::string Url(const std::string& path = "/SOD_archive/x.zlm") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::string Server() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int Requests() const { return m_requests; }
    // The first request's head (request line and headers), as received.
    std::string FirstRequest() const
    {
        // The server thread writes this string, so it is copied out under the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_firstRequest;
    }

private:
    // While one client is served, others wait in the listen queue. A silent server therefore holds
    // its first client in Serve and leaves later ones connected but unread, which looks the same
    // to them: no answer.
    void Run()
    {
        for (;;) {
            const SOCKET client = ::accept(m_listener, nullptr, nullptr);
            // This is the way out of the loop, taken once the destructor has closed the listener.
            if (client == INVALID_SOCKET) return;
            Serve(client);
            ::closesocket(client);
        }
    }
    // send may take fewer bytes than it is offered, so the rest is offered again. False means the
    // connection is gone; the endless body relies on that to stop.
    static bool SendAll(SOCKET s, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const int n = ::send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Looks at the flag every 20 ms, so the destructor's join is held up by about that long at
    // most here.
    void WaitForStop() const
    {
        while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void Serve(SOCKET client)
    {
        // Winsock takes this timeout as a DWORD of milliseconds. Without it a client that connects
        // and sends nothing would block recv, and with it the destructor's join.
        DWORD timeout = 5000;
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        std::string request;
        char buffer[4096];
        // The head may arrive in pieces. The search runs over everything received so far, so an
        // end mark split between two recv calls is still found.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = ::recv(client, buffer, sizeof buffer, 0);
            // A client that leaves or stalls before its head is complete is not counted as a
            // request.
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The head is stored before anything is sent back, so a test that has its response can
        // read it through FirstRequest.
        if (m_requests++ == 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_firstRequest = request.substr(0, request.find("\r\n\r\n"));
        }
        // Without a type the Content-Type header is left out altogether.
        const auto response = [](const char* status, const std::string& body, const char* type = nullptr) {
            return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                   (type ? std::string("\r\nContent-Type: ") + type : std::string()) +
                   "\r\nConnection: close\r\n\r\n" + body;
        };
        switch (m_serve) {
        case EServe::Ok: SendAll(client, response("200 OK", SystemText)); break;
        case EServe::NotFound: SendAll(client, response("404 Not Found", "no such day")); break;
        // The body is a good system, so nothing but the status can give the failure away.
        case EServe::ServerError: SendAll(client, response("500 Internal Server Error", SystemText)); break;
        case EServe::Silent: WaitForStop(); break;
        case EServe::SignIn: SendAll(client, response("200 OK", SignInPage, "text/html; charset=UTF-8")); break;
        case EServe::SignInPlain: SendAll(client, response("200 OK", SignInPage, "text/plain")); break;
        // Promises 1000 bytes, sends 60 of them, and Run then closes the connection. The client
        // can tell the loss only by comparing with Content-Length.
        case EServe::Broken:
            SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" +
                                std::string(SystemText).substr(0, 60));
            break;
        case EServe::Endless: {
            // No Content-Length, so the body would end where the connection closes, and it does
            // not close by itself. The client has to stop at its own limit: with QuickOptions
            // 1,048,576 bytes, which is 64 of these chunks.
            SendAll(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const std::string chunk(16384, '\'');  // comment lines, forever
            // Ends when the client hangs up, since SendAll then fails, or when the server is
            // destroyed.
            while (!m_stop && SendAll(client, chunk)) {
            }
            break;
        }
        }
    }

    EServe m_serve;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    // Atomic because the test's thread sets it while the server's thread polls it; m_requests goes
    // the other way.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    // Guards m_firstRequest; mutable so that the const FirstRequest can lock it.
    mutable std::mutex m_mutex;
    std::string m_firstRequest;
    std::thread m_thread;
};

// Limits short enough for a test. The stall limit of 2 s lies well below the total of 10 s, so the
// time a request takes tells which of the two ended it.
SHttpOptions QuickOptions()
{
    SHttpOptions o;
    o.UserAgent = ArchiveAgentName;
    o.ConnectTimeoutMilliseconds = 3000;
    o.StallTimeoutSeconds = 2;
    o.TotalTimeoutMilliseconds = 10000;
    o.MaxBodyBytes = 1 << 20;
    return o;
}

// A path and a query outside the ANSI code page arrive as their UTF-8 bytes
// (raw or percent-encoded), not as the code page's reading of them.
TEST(HttpText, AUrlOutsideTheAnsiCodePageIsSentAsUtf8)
{
    CTestServer server(EServe::Ok);
    const SHttpResponse response =
        HttpGet(server.Url("/SOD_archive/\xC5\x81ukasz-\xE6\x98\x9F.zlm?by=\xC5\x81"), QuickOptions());
    EXPECT_EQ(response.Result, EHttpResult::Ok) << response.Error;
    const std::string head = server.FirstRequest();
    const std::string line = head.substr(0, head.find("\r\n"));
    // A request line reads "GET target HTTP/1.1", so the target is what stands between the first
    // two spaces.
    std::string target = line.substr(line.find(' ') + 1);
    target = target.substr(0, target.find(' '));
    std::string decoded;
    // Undoes percent-encoding: "%C5" becomes the byte 0xC5, and i skips the two digits in addition
    // to the loop's own step. Other bytes are copied, so raw and encoded UTF-8 come out alike and
    // either passes.
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size()) {
            decoded += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += target[i];
        }
    }
    EXPECT_EQ(decoded, "/SOD_archive/\xC5\x81ukasz-\xE6\x98\x9F.zlm?by=\xC5\x81") << line;
    std::printf("ANSI code page %u; request line: %s\n", ::GetACP(), line.c_str());
}

// One server behaviour and what HttpGet makes of it. The archive tests take the same rows but read
// only Serve.
struct SCase {
    EServe Serve;
    EHttpResult Result;
    long Status;  // -1: not checked
};

class HttpCases : public testing::TestWithParam<SCase> {};

// HttpGet judges the transfer, not the contents: the sign-in page is Ok here, body and all.
// Telling it from a system is left to LoadNextSystem, which the archive tests cover.
TEST_P(HttpCases, OnlyATwoHundredGivesABody)
{
    CTestServer server(GetParam().Serve);
    const SHttpResponse response = HttpGet(server.Url(), QuickOptions());
    EXPECT_EQ(response.Result, GetParam().Result) << response.Error;
    if (GetParam().Status >= 0) {
        EXPECT_EQ(response.Status, GetParam().Status);
    }
    const bool signIn = GetParam().Serve == EServe::SignIn || GetParam().Serve == EServe::SignInPlain;
    if (response.Result == EHttpResult::Ok) {
        EXPECT_EQ(response.Body, signIn ? SignInPage : SystemText);
    } else {
        // What had arrived before a failure must not be handed on, neither the 60 bytes of the
        // broken transfer nor the error page of a 404.
        EXPECT_EQ(response.Body, "");
    }
    if (GetParam().Serve == EServe::SignIn) {
        // The header comes through whole, with its charset parameter.
        EXPECT_EQ(response.ContentType, "text/html; charset=UTF-8");
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpCases, testing::Values(
    SCase{EServe::Ok, EHttpResult::Ok, 200}, SCase{EServe::NotFound, EHttpResult::HttpStatus, 404},
    SCase{EServe::ServerError, EHttpResult::HttpStatus, 500}, SCase{EServe::Silent, EHttpResult::Failed, -1},
    SCase{EServe::Broken, EHttpResult::Failed, -1}, SCase{EServe::Endless, EHttpResult::TooLarge, -1},
    SCase{EServe::SignIn, EHttpResult::Ok, 200}));

// No server runs here. BadUrl, as distinct from Failed, says that the URL itself was refused, and
// the empty string counts as such.
TEST(Http, OnlyHttpAndHttpsAreSpoken)
{
    for (const char* url : {"ftp://127.0.0.1/x.zlm", "file:///C:/x.zlm", "not a url", ""})
        EXPECT_EQ(HttpGet(url, QuickOptions()).Result, EHttpResult::BadUrl) << url;
}

TEST(Http, AServerThatNeverAnswersIsLeftAfterTheStallTimeout)
{
    CTestServer server(EServe::Silent);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGet(server.Url(), QuickOptions()).Result, EHttpResult::Failed);
    // 9 s leaves a slow machine room above the 2 s stall limit, yet is below the total limit of 10
    // s, so a request ended by the total limit would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

// Requests given up on a silent server leave their workers waiting inside
// WinINet (their handles are theirs to close once the call returns); at most
// four wait at once, a fifth request fails at once, and once the server is
// gone they end and requests go out again.
TEST(Http, AtMostFourTransfersWaitOnSilentServers)
{
    // Shorter still, because four requests in a row have to run into the stall limit.
    SHttpOptions quick = QuickOptions();
    quick.ConnectTimeoutMilliseconds = 500;
    quick.StallTimeoutSeconds = 1;
    {
        CTestServer server(EServe::Silent);
        // Each request is given up before the next begins, so what adds up to four is the workers
        // left behind, not calls running side by side.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(HttpGet(server.Url(), quick).Result, EHttpResult::Failed) << i;
        const auto start = std::chrono::steady_clock::now();
        const SHttpResponse refused = HttpGet(server.Url(), quick);
        EXPECT_EQ(refused.Result, EHttpResult::Failed);
        // The text tells a refusal from one more timeout, which would also be Failed.
        EXPECT_NE(refused.Error.find("still wait"), std::string::npos) << refused.Error;
        // Half the stall limit of 1 s, so the fifth request cannot have waited for the server.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
    CTestServer answering(EServe::Ok);
    SHttpResponse response;
    // The workers end in their own time after the silent server is gone, and until then a request
    // may still be refused. Up to 100 tries with 100 ms between them give them at least 10 s.
    for (int attempt = 0; attempt < 100; ++attempt) {
        response = HttpGet(answering.Url(), quick);
        if (response.Result == EHttpResult::Ok) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(response.Result, EHttpResult::Ok) << response.Error;
}

// The archive through LoadNextSystem: each server once, with an empty cache.
class ArchiveCache : public testing::TestWithParam<SCase> {
protected:
    // The globals come first, as the test sets g_Settings and reads g_Document.
    void SetUp() override
    {
        CreateGlobals();
        char temp[MAX_PATH] = "";
        ::GetTempPathA(MAX_PATH, temp);
        // The process id keeps test programs running at the same time apart. The cases within one
        // process share the folder name, so each must leave it removed for the next to start with
        // an empty cache.
        m_cache = std::string(temp) + "zelmora-cache-" + std::to_string(::GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateFolder(m_cache));
        CacheFolderPath = m_cache;
        // 20 September 2008 at noon: one day back is 09-20-2006.zlm.
        std::int64_t noon = 0;
        ASSERT_TRUE(LocalTimeToSeconds({2008, 9, 20, 12, 0, 0}, noon));
        // A fixed clock, since the name of the archive file follows from the date and must be the
        // same on any day the test runs.
        SetClockOverride(noon);
        SystemIndex = 1;
        // LoadNextSystem takes no options of its own, so the short limits reach its download
        // through this global.
        g_ArchiveHttpOptions = QuickOptions();
    }
    // RemoveDirectory takes only an empty folder, so the cached file goes first. In the cases that
    // cached nothing that deletion simply fails.
    void TearDown() override
    {
        ::DeleteFileA((m_cache + "09-20-2006.zlm").c_str());
        ::RemoveDirectoryA(m_cache.c_str());
        ClearClockOverride();
        ReleaseGlobals();
    }
    std::string m_cache;
};

TEST_P(ArchiveCache, OnlyTheTwoHundredIsCached)
{
    CTestServer server(GetParam().Serve);
    g_Settings->DownloadFromWeb = true;
    g_Settings->ArchiveServer = server.Server();
    LoadNextSystem();
    // A sign-in page comes with status 200 and is still no system.
    const bool ok = GetParam().Serve == EServe::Ok;
    // Each kind of failure shows the same status text, whether the server refused, broke off,
    // stayed silent or sent a page that is no system.
    EXPECT_EQ(StatusText, ok ? std::string(ArchiveFileStatus) + "09-20-2006.zlm" : std::string(NoConnectionStatus));
    EXPECT_EQ(FileExists(m_cache + "09-20-2006.zlm"), ok);
    EXPECT_EQ(FindFiles(m_cache + "*").size(), ok ? 1u : 0u);  // no temporary file is left
    EXPECT_EQ(g_Document->Planets.GetSize(), ok ? 2u : 0u);
    if (ok) {
        // The next time the cache answers; the server is not asked again.
        const int asked = server.Requests();
        // Same date and index as before, so the same file is wanted, and this time it is in the
        // cache folder. The unchanged request count shows where it came from; the planets must be
        // two again, not four.
        LoadNextSystem();
        EXPECT_EQ(server.Requests(), asked);
        EXPECT_EQ(g_Document->Planets.GetSize(), 2u);
    }
}

// SignInPlain is added here: declared as text/plain, the page cannot be told by its type, so it
// has to be turned down for what it contains.
INSTANTIATE_TEST_SUITE_P(Servers, ArchiveCache, testing::Values(
    SCase{EServe::Ok, EHttpResult::Ok, 200}, SCase{EServe::NotFound, EHttpResult::HttpStatus, 404},
    SCase{EServe::ServerError, EHttpResult::HttpStatus, 500}, SCase{EServe::Silent, EHttpResult::Failed, -1},
    SCase{EServe::Broken, EHttpResult::Failed, -1}, SCase{EServe::Endless, EHttpResult::TooLarge, -1},
    SCase{EServe::SignIn, EHttpResult::Ok, 200}, SCase{EServe::SignInPlain, EHttpResult::Ok, 200}));

}  // namespace
