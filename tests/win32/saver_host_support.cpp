/*
 * Drives the saver host from a 20 ms thread timer while the host runs in the calling process.
 * RunSaverScript fills the one shared g_Script, sets the overrides and blocks in RunScreenSaver,
 * whose message loop dispatches RunStep to poll the current step. A step that is done hands over
 * to the next, and one that runs out of time is recorded and the window closed. Steps run on the
 * thread that called RunSaverScript, so runs must follow one another and not overlap.
 */
#include "tests/win32/saver_host_support.h"

#include <cstring>
#include <fstream>

#include "platform/win32/command_line_win32.h"
#include "platform/win32/gdi_fonts.h"
#include "platform/win32/saver_host_win32.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

namespace {

struct SScript {
    std::vector<SScriptStep> Steps;
    // Equals Steps.size() once the script is done.
    std::size_t Current = 0;
    // 0 means that the current step has not been polled yet.
    unsigned long long StepStart = 0;
    std::vector<std::string> Failures;
    // Set by Close or ExpectSaverToEnd; from then on RunStep does nothing.
    bool Closed = false;
};
SScript g_Script;

void Close()
{
    // Set before posting, so that timer ticks arriving before the window is gone neither post
    // again nor run a step.
    g_Script.Closed = true;
    if (HWND window = FullScreenSaverWindow()) ::PostMessageW(window, WM_CLOSE, 0, 0);
}

void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_Script.Current >= g_Script.Steps.size()) {
        if (g_Script.Closed) return;
        Close();
        return;
    }
    if (g_Script.Closed) return;
    SScriptStep& step = g_Script.Steps[g_Script.Current];
    if (g_Script.StepStart == 0) g_Script.StepStart = Now();
    // Asked before the time limit, so a step that comes true on a late tick still counts as done.
    if (step.Done()) {
        ++g_Script.Current;
        g_Script.StepStart = 0;
        return;
    }
    // With Seconds = 1, an elapsed 1000 ms still passes and 1001 ms fails.
    if (static_cast<double>(Now() - g_Script.StepStart) > step.Seconds * 1000) {
        g_Script.Failures.push_back(step.Name);
        Close();
    }
}

std::string TempFolder()
{
    char path[MAX_PATH] = "";
    ::GetTempPathA(sizeof path, path);
    std::string folder = std::string(path) + "zelmora-host-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

void ExpectSaverToEnd() { g_Script.Closed = true; }

HWND FullScreenSaverWindow() { return ::FindWindowW(SaverWindowClass, FullScreenTitle); }

void SendPowerSetting(HWND window, const GUID& setting, DWORD value)
{
    // The structure ends in a one-byte Data array, so the extra bytes make room for the DWORD.
    // SendMessageW returns only after the window has handled the message, so a stack buffer lives
    // long enough.
    alignas(POWERBROADCAST_SETTING) unsigned char buffer[sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)] = {};
    auto* notification = reinterpret_cast<POWERBROADCAST_SETTING*>(buffer);
    notification->PowerSetting = setting;
    notification->DataLength = sizeof value;
    std::memcpy(notification->Data, &value, sizeof value);
    ::SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(notification));
}

double ProcessSeconds()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        // FILETIME counts units of 100 ns in two 32-bit halves: a low half of 10,000,000 with a
        // high half of 0 gives 1 second.
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

std::vector<std::string> RunSaverScript(const std::string& system, std::vector<SScriptStep> steps,
                                        const std::string& archiveServer, int framesPerSystem)
{
    const std::string folder = TempFolder();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // saver starts.
    std::ofstream(folder + "\\one.zlm", std::ios::binary) << system;
    g_Script = SScript{};
    g_Script.Steps = std::move(steps);
    CreateGlobals();
    g_Document->Renderer.Environment.SetGlyphRasteriser(MakeGdiGlyphRasteriser());
    g_SettingsOverrides = {};
    g_SettingsOverrides.FramesPerSystem = framesPerSystem;
    if (archiveServer.empty()) g_SettingsOverrides.Folder = folder;
    else g_SettingsOverrides.ArchiveServer = archiveServer;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, RunStep);
    SScreenSaverCommandLine commandLine;
    commandLine.Mode = EScreenSaverMode::FullScreen;
    const int status = RunScreenSaver(::GetModuleHandleW(nullptr), commandLine);
    ::KillTimer(nullptr, timer);
    ReleaseGlobals();
    if (status != 0) g_Script.Failures.push_back("the saver ended with status " + std::to_string(status));
    // A step that timed out leaves Current on itself, so its name is reported first and this
    // message follows.
    if (!g_Script.Closed || g_Script.Current < g_Script.Steps.size())
        g_Script.Failures.push_back("the saver ended before the script");
    ::DeleteFileA((folder + "\\one.zlm").c_str());
    ::RemoveDirectoryA(folder.c_str());
    return g_Script.Failures;
}
