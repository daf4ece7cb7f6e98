// The Windows screen-saver host: what Windows' screen-saver library would
// provide, written for Zelmora. It registers the saver window class, makes
// the full-screen or preview window, runs the message loop and ends a
// full-screen saver on input (DefScreenSaverProc); the saver's own window
// procedure ScreenSaverProc hands creation, ticks, size changes and
// destruction to the shared frame driver.
#pragma once

#include <windows.h>

#include "platform/win32/command_line_win32.h"
#include "platform/win32/ending_input_win32.h"

inline constexpr const wchar_t* SaverWindowClass = L"WindowsScreenSaverClass";
inline constexpr const wchar_t* FullScreenTitle = L"Screen Saver";
inline constexpr const wchar_t* PreviewTitle = L"Preview";
inline constexpr int SaverIconId = 100;

// Runs the saver full screen or as a preview (commandLine's mode) until its
// window goes; returns the process's exit status.
int RunScreenSaver(HINSTANCE instance, const SScreenSaverCommandLine& commandLine);

// The frames the saver has drawn (buffer swaps) so far in this process, for
// measurements and tests on the saver's thread.
long long SaverFramesDrawn();

// The saver window procedure: WM_CREATE, WM_TIMER, WM_SIZE and WM_DESTROY go
// to the frame driver, everything else to DefScreenSaverProc.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ends a full-screen saver (posts WM_CLOSE) on the input CEndingInput names,
// hides the cursor, and passes everything on to DefWindowProc. A preview
// never ends on input.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
