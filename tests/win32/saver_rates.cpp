// What the full-screen Windows saver costs with the display on, off and on
// battery, and its frames during a stalled download: the host runs in this
// process, told of the display and the power source as Windows tells it. A
// measuring program (scripts/measure-unseen-wine), not a test.
//
//   saver_rates power SYSTEM.zlm [SECONDS]      on, display off, battery
//   saver_rates download SYSTEM.zlm [SECONDS]   a stalled archive download
//                                               after 200 frames of SYSTEM
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/saver_host_win32.h"
#include "saver/saver_state.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"
#include "tests/win32/saver_host_support.h"

namespace {

// Sent below with 0 for display off and 1 for display on.
const GUID ConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
const GUID AcDcPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

// Processor time and frames over a phase.
struct SPhase {
    const char* Name;
    double Cpu = 0;
    long long Frames = 0;
    unsigned long long At = 0;
    // Marks time, processor use and frames together, so that Report divides both differences by
    // the same span. Call it before Report.
    void Start()
    {
        Cpu = ProcessSeconds();
        Frames = SaverFramesDrawn();
        At = Now();
    }
    void Report() const
    {
        const double seconds = static_cast<double>(Now() - At) / 1000.0;
        // For example, 0.5 s of processor time and 300 frames over 5 s print as 100.0 ms/s and
        // 60.0 frames/s. The processor time is that of the whole process, so several busy threads
        // can take it above 1000 ms/s.
        std::printf("%-10s %8.1f ms/s %7.1f frames/s\n", Name, 1000.0 * (ProcessSeconds() - Cpu) / seconds,
                    static_cast<double>(SaverFramesDrawn() - Frames) / seconds);
        std::fflush(stdout);
    }
};

// A step that only lets time pass. Its limit is 5 s longer than the wait, so the wait ends first:
// Wait("on", 5) is done at 5000 ms and would fail only after 10 s.
SScriptStep Wait(const char* name, double seconds)
{
    // Held by shared_ptr because std::function copies its callable: every copy then sees the same
    // start. It is set on the first poll, so the wait counts from when its step begins, not from
    // when the script is built.
    auto start = std::make_shared<unsigned long long>(0);
    return {name, seconds + 5, [start, seconds] {
                if (*start == 0) *start = Now();
                return static_cast<double>(Now() - *start) >= seconds * 1000;
            }};
}

// Runs the action exactly once: the step returns true on its first poll, and RunStep then moves on
// without looking at the time limit.
SScriptStep Do(const char* name, std::function<void()> action)
{
    return {name, 1, [action] {
                action();
                return true;
            }};
}

// The steps capture these locals by reference, which holds because RunSaverScript returns only
// after the saver has ended.
int Power(const std::string& system, double seconds)
{
    SPhase on{"on"}, off{"off"}, battery{"battery"};
    // Filled in by the first step, which passes only with a window; the later steps send their
    // notifications to it.
    HWND window = nullptr;
    const auto failures = RunSaverScript(system, {
        {"the saver draws", 60, [&] { return (window = FullScreenSaverWindow()) && SaverFramesDrawn() >= 60; }},
        Wait("warm-up", 3),
        Do("on", [&] { on.Start(); }),
        Wait("on", seconds),
        Do("display off", [&] {
            // Report, send, then Start: the cost of handling the notification falls in neither
            // phase.
            on.Report();
            SendPowerSetting(window, ConsoleDisplayState, 0);
            off.Start();
        }),
        Wait("off", seconds),
        Do("battery", [&] {
            off.Report();
            // The display goes back on first, since the battery phase is to measure drawing and
            // not a dark display.
            SendPowerSetting(window, ConsoleDisplayState, 1);
            // 1 stands for battery power.
            SendPowerSetting(window, AcDcPowerSource, 1);
            battery.Start();
        }),
        Wait("battery", seconds),
        Do("end", [&] { battery.Report(); }),
    });
    for (const std::string& f : failures) std::printf("failed: %s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

int Download(const std::string& system, double seconds)
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 8);
    // The address was bound with port 0, so the system chose a free port; getsockname writes it
    // back for the URL below.
    int size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // Atomic because the server thread counts while the script's first step reads it on the
    // saver's thread.
    std::atomic<int> accepted{0};
    std::thread server([&] {
        for (;;) {
            // Fails once the listener is closed, which ends the thread. An accepted socket is left
            // open, since closing it would end the client's wait and the download would no longer
            // be stalled.
            if (::accept(listener, nullptr, nullptr) == INVALID_SOCKET) return;
            ++accepted;  // and never answered
        }
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // The first day is cached: 200 frames of the system, then the next
    // day's download hangs.
    WriteFileAtomically(GetCacheFolder() + ArchiveFileName(1), system);
    SPhase stalled{"stalled"};
    unsigned long long keyAt = 0;
    const auto failures = RunSaverScript(system, {
        {"the archive is asked", 60, [&] { return FullScreenSaverWindow() && accepted > 0; }},
        Do("stalled", [&] { stalled.Start(); }),
        Wait("stalled", seconds),
        Do("a key", [&] {
            stalled.Report();
            keyAt = Now();
            ::PostMessageW(FullScreenSaverWindow(), WM_KEYDOWN, 'A', 0);
            // Without this RunStep would post WM_CLOSE on its next tick, and the time printed
            // below might be that of the close instead of the key.
            ExpectSaverToEnd();
        }),
    }, url, 200);
    std::printf("a key ended the saver after %llu ms\n", Now() - keyAt);
    for (const std::string& f : failures) std::printf("failed: %s\n", f.c_str());
    ::closesocket(listener);
    // Must come after closing the listener: the thread sits in accept, and joining it first would
    // wait forever.
    server.join();
    return failures.empty() ? 0 : 1;
}

}  // namespace

// Exit status 2 means wrong arguments, 1 a failed step and 0 a finished script.
int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Length of each measured phase, 5 s unless given; the warm-up of the power mode is not
    // affected.
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
    const std::string mode = argv[1];
    if (mode == "power") return Power(text.str(), seconds);
    if (mode == "download") return Download(text.str(), seconds);
    return 2;
}
