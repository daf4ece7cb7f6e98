// zelmora --idle-watch MINUTES: stays in the background with no window,
// starts the full-screen saver (the same program with /s) whenever the
// session has been idle that long and no program inhibits idleness, and
// watches again when the saver ends. One watcher per session: a second one
// says so and ends. SIGTERM and SIGINT end it and the saver it runs; SIGHUP
// (a terminal closing) is ignored.
#pragma once

#include "platform/posix/command_line.h"

// The bus name that marks the session's watcher.
inline constexpr const char* IdleWatchBusName = "com.quillfen.Zelmora.IdleWatch";

// The process name the watcher takes (so that `pkill -x zelmora`, which ends
// a running saver, leaves the watcher alone).
inline constexpr const char* IdleWatchProcessName = "zelmora-idle";

// Runs the watcher; the exit status (0 also for a second watcher).
int RunIdleWatch(const SCommandLine& commandLine);
