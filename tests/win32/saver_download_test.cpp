// Downloads never stop the picture, on Windows: with an archive server on
// 127.0.0.1 that takes the request and never answers, the full-screen saver
// (run in this process) goes on drawing at the tick, its thread answers
// messages sent from another thread, a key ends it at once, and nothing is
// cached.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/saver_host_win32.h"
#include "saver/saver_state.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"
#include "tests/win32/saver_host_support.h"

namespace {

// Takes connections and reads their requests, and never answers, until destroyed.
class CSilentServer {
public:
    CSilentServer()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        int size = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const SOCKET client = ::accept(m_listener, nullptr, nullptr);
                if (client == INVALID_SOCKET) return;
                char buffer[4096];
                if (::recv(client, buffer, sizeof buffer, 0) > 0) ++m_requests;
                while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::closesocket(client);
            }
        });
    }
    ~CSilentServer()
    {
        m_stop = true;
        ::closesocket(m_listener);
        m_thread.join();
        ::WSACleanup();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int Requests() const { return m_requests; }

private:
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

TEST(SaverHost, AStalledDownloadKeepsTheFramesComingAndAKeyEndsTheSaver)
{
    CSilentServer server;
    long long frames = 0;
    unsigned long long keyAt = 0;
    std::atomic<int> unanswered{0}, answered{0};
    std::atomic<bool> stopAsking{false};
    std::string cache, status;
    // From the request on, messages sent from another thread need the
    // saver's thread to take them.
    std::thread asker([&] {
        while (!stopAsking) {
            HWND window = FullScreenSaverWindow();
            if (window && server.Requests() >= 1) {
                DWORD_PTR result = 0;
                if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++answered;
                else ++unanswered;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const std::vector<std::string> failures = RunSaverScript("", {
        {"the archive is asked", 30, [&] {
             frames = SaverFramesDrawn();
             cache = CacheFolderPath;
             return FullScreenSaverWindow() && server.Requests() >= 1;
         }},
        // A download that held the drawing would show nothing until WinINet
        // or the saver gave up on the server (15 s), and then say so.
        {"frames while the server says nothing", 10, [&] {
             status = StatusText;
             return SaverFramesDrawn() - frames >= 100;
         }},
        {"a key", 1, [&] {
             stopAsking = true;
             keyAt = Now();
             ::PostMessageW(FullScreenSaverWindow(), WM_KEYDOWN, 'A', 0);
             ExpectSaverToEnd();
             return true;
         }},
    }, server.Address());
    const unsigned long long endedAt = Now();
    stopAsking = true;
    asker.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_NE(status, NoConnectionStatus) << "the download ended before the frames came";
    EXPECT_GT(answered.load(), 10);
    EXPECT_EQ(unanswered.load(), 0);
    // The loop ended on the key, not on the download's own time limits.
    EXPECT_LT(endedAt - keyAt, 5000u);
    std::printf("a key during a stalled download: the saver ended after %llu ms\n", endedAt - keyAt);
    ASSERT_FALSE(cache.empty());
    EXPECT_TRUE(FindFiles(cache + "*.zlm").empty());
}

}  // namespace
