// The saver's host on Wayland: full screen as one surface on each output (a
// layer-shell overlay where the compositor offers the layer shell, else an
// xdg-shell full-screen toplevel), each drawn as a whole picture of the one
// running system; the wallpaper (--wallpaper) on every output's background
// layer; or a window of our own with -window. One OpenGL context through EGL
// on the surfaces' wl_egl_windows, each at its output's scale; input from
// the seat; the 15 ms timer, each surface drawn when the compositor asks for
// its next frame; the signals.
//
// Full screen the saver ends on a key press, a button press, the wheel, a
// touch, pointer motion of more than 4 pixels (horizontal plus vertical, in
// surface units) from where the pointer was first seen, or the compositor's
// request to close. A window ends when it is closed; the wallpaper never
// ends on input. All end on SIGTERM (or SIGINT, SIGHUP). Size and scale
// changes are followed.
#pragma once

#include "platform/posix/command_line.h"

// Runs the saver in Window, FullScreen or Wallpaper mode on the Wayland
// display named by WAYLAND_DISPLAY (or handed over by WAYLAND_SOCKET) until
// it ends. The saver's globals must exist. Returns the process's exit
// status: 0, or 1 when no Wayland display, no shell for the mode or no
// OpenGL context could be had (with `connected` false when the display could
// not be reached at all, so that the caller may try X11 instead).
int RunWaylandSaverHost(const SCommandLine& commandLine, bool& connected);
