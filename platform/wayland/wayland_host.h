// The saver's host on Wayland: full screen as one xdg-shell surface on each
// output (each drawn as a whole picture of the one running system), or a
// window of our own with -window; one OpenGL context through EGL on the
// surfaces' wl_egl_windows, each with its output's buffer scale; input from
// the seat; the 15 ms timer and the signals.
//
// Full screen the saver ends on a key press, a button press, the wheel,
// pointer motion of more than 4 pixels (horizontal plus vertical) from where
// the pointer was first seen, or the compositor's request to close. A window
// ends when it is closed. Both end on SIGTERM (or SIGINT, SIGHUP). Size and
// scale changes are followed.
#pragma once

#include "platform/posix/command_line.h"

// Runs the saver in Window or FullScreen mode on the Wayland display named
// by WAYLAND_DISPLAY until it ends. The saver's globals must exist. Returns
// the process's exit status: 0, or 1 when no Wayland display or no OpenGL
// context could be had (with `connected` false when the display could not
// be reached at all, so that the caller may try X11 instead).
int RunWaylandSaverHost(const SCommandLine& commandLine, bool& connected);
