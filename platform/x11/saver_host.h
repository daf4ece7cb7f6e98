// The saver's host on X11: the window (our own, full screen, or one that
// XScreenSaver or another program hands over), its OpenGL context through
// GLX (EGL where the server has no GLX), the event loop with the 15 ms
// timer, and the ending rules.
//
// Full screen the saver ends on a key press, a button press (the wheel too),
// pointer motion of more than 4 pixels (horizontal plus vertical) from where
// the pointer was at the start (or entered the window), or a loss of focus.
// On XWayland the full-screen window is the window manager's (a window of
// nobody's gets no keys there), and the X focus that XWayland's window
// manager moves under our keyboard grab is no loss. In a window we are handed it never ends
// on input; it ends on SIGTERM (or SIGINT, SIGHUP), when that window is
// destroyed, or when the process that started us ends. Our own window ends
// when it is closed. Size changes of any window are followed.
#pragma once

#include "platform/posix/command_line.h"

// Runs the saver in the mode of the command line (not Configure, Password or
// the usage modes) until it ends. The saver's globals must exist. Returns the
// process's exit status: 0, or 1 when no display or no OpenGL context could
// be had.
int RunSaverHost(const SCommandLine& commandLine);
