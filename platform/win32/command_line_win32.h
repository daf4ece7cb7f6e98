// The command line of a Windows screen saver, as Windows and the Control
// Panel pass it: a letter, either case, alone or after "/" or "-".
//
//   /s             full screen, ending on input
//   /p HWND, /l HWND   preview: draw into a child of the window HWND
//   /c, /c:HWND, /c HWND, (nothing)   the configure dialog (owned by HWND when given)
//   /a HWND        change the password: nothing to do on Windows NT and later
//   --monitors M, --order O, --status S, --battery B (or --name=value), before
//                  or after the letter: the choice settings for this run only
//
// Pure: no Windows header, so the table is tested anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "saver/saver_settings.h"

enum class EScreenSaverMode {
    FullScreen,
    Preview,
    Configure,
    Password,
    Invalid,  // an unknown letter, or a preview without a usable window handle
};

struct SScreenSaverCommandLine {
    EScreenSaverMode Mode = EScreenSaverMode::Configure;
    std::uintptr_t Window = 0;  // Preview: the parent; Configure: the owner (0: none)
    SSettingsOverrides Overrides;  // the options given
};

// The command line without the program's name (WinMain's lpCmdLine).
SScreenSaverCommandLine ParseScreenSaverCommandLine(const std::string& text);
