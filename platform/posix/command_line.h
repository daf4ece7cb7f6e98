// The saver's command line: the Windows screen-saver letters, the options
// every XScreenSaver hack takes, and our own options that override the saved
// settings for one run.
//
//   /s                 full screen, ending on input
//   /p ID, /l ID       draw into the window ID (preview); ID may follow ":"
//   /c[:ID]            the configure dialog
//   /a [ID]            password change: belongs to the screen locker
//   (the letters in either case, alone or after "/", "-" or "--")
//   -root              $XSCREENSAVER_WINDOW, else the virtual root, else the root
//   -window-id ID      draw into the window ID
//   -window            a normal window (also what no argument gives)
//   -fps               report the frame rate on standard error
//   --wallpaper        behind the desktop's windows on every monitor, never ending
//                      on input (Wayland: the layer shell's background; X11: -root)
//   -display D, -visual V, -install, -delay N, ...  XScreenSaver's common options
//   --folder DIR       play the folder DIR (not stored)
//   --frames N         frames per system (not stored)
//   --archive URL      play the daily archive of the server URL (not stored)
//   --monitors M, --order O, --status S, --battery B
//                      the choice settings (saver/choice_settings.h), not stored
//   --idle-watch MINUTES  start the full-screen saver whenever the session has
//                      been idle that long (MINUTES may have a fraction)
#pragma once

#include <string>
#include <vector>

#include "saver/saver_settings.h"

enum class EHostMode {
    Window,      // a normal window of our own
    FullScreen,  // over the whole screen, ending on input
    Preview,     // into a window given by id (never ending on input)
    Root,        // into XScreenSaver's window, the virtual root or the root
    Wallpaper,   // behind the windows on every monitor, never ending on input
                 // (Wayland: the layer shell's background; X11: the virtual
                 // root or the root, never XScreenSaver's window)
    IdleWatch,   // no window: waits for the session to be idle, then runs /s
    Configure,   // the configure dialog
    Password,    // the password change (not ours on Linux)
    Help,        // the usage text on standard output
    Invalid,     // a usage error
};

struct SCommandLine {
    EHostMode Mode = EHostMode::Window;
    unsigned long WindowId = 0;  // for Preview
    bool ShowFps = false;
    std::string Display;         // -display; empty: $DISPLAY
    int Width = 0, Height = 0;   // -geometry WxH for our own window; 0: default
    SSettingsOverrides Overrides;
    int IdleSeconds = 0;         // for IdleWatch: the idle time asked for, 1 to MaxIdleSeconds
    std::string Error;           // for Invalid: what was wrong
};

// The longest idle time --idle-watch takes: a day.
constexpr int MaxIdleSeconds = 24 * 60 * 60;

SCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The window system a run of the saver uses.
enum class EHostKind { X11, Wayland };

// ZELMORA_HOST ("x11" or "wayland", given as hostVariable) chooses where it
// can; otherwise a window, full screen or the wallpaper goes to Wayland when WAYLAND_DISPLAY
// (waylandDisplay) names a display and no -display was given. Windows handed
// by id (/p, -window-id, -root) are X windows: always X11. Null pointers
// stand for unset variables. The idle watcher picks its own way of asking
// (it is reported as X11).
EHostKind ChooseHost(const SCommandLine& commandLine, const char* hostVariable, const char* waylandDisplay);

// The short usage text.
std::string UsageText();

// A window id in decimal or with 0x in hexadecimal; false for anything else.
bool ParseWindowId(const std::string& text, unsigned long& id);
