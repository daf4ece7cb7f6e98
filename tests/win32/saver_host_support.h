// Runs the Windows saver host in the test's own process, full screen, with a
// script of steps on the saver's thread: a thread timer of the script's is
// dispatched by the host's message loop between its own messages, so each
// step may send the saver window messages and read the saver's state.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A step runs until it returns true (then the next starts) or its time is up
// (a failure named by the step).
struct SScriptStep {
    std::string Name;
    double Seconds;                // the most a step may take
    std::function<bool()> Done;    // called every 20 ms
};

// Runs the full-screen saver over a folder holding one system file (text
// given), or over the archive of a server, until the script has run (then
// it closes the saver) or a step's time is up. Returns the failures, empty
// when every step was done.
std::vector<std::string> RunSaverScript(const std::string& system, std::vector<SScriptStep> steps,
                                        const std::string& archiveServer = "", int framesPerSystem = 1000000);

// Called by the script's last step when the saver is to end by itself (on
// input it was sent): the script then does not close it.
void ExpectSaverToEnd();

// The saver's full-screen window, or null.
HWND FullScreenSaverWindow();

// Sends the window a PBT_POWERSETTINGCHANGE notification of a DWORD setting,
// as Windows does.
void SendPowerSetting(HWND window, const GUID& setting, DWORD value);

// Processor time of this process so far, in seconds.
double ProcessSeconds();

// Milliseconds on the tick counter.
inline unsigned long long Now() { return ::GetTickCount64(); }
