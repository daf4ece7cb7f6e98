// When the idle watcher starts the full-screen saver: the decision, apart
// from the ways of learning it.
//
// The session's idle time counts from the last input. The watcher counts it
// no further back than its "floor": its own start, the end of the last saver
// it ran (which may have ended without input: a crash, a SIGTERM), the release
// of the last inhibitor and the last activity that a program reported for
// the user (org.freedesktop.ScreenSaver's SimulateUserActivity). So a saver
// that ends without input, or a film that ends, give the user the whole idle
// time again before the saver comes back.
#pragma once

#include <optional>

struct SIdleState {
    // The session's idle time in milliseconds; empty when only known to be
    // shorter than the threshold (a source that tells only of crossings).
    std::optional<long long> SessionIdleMs;
    long long SinceFloorMs = 0;  // milliseconds since the floor
    bool Inhibited = false;      // a program keeps the session awake
    bool SaverRunning = false;
};

struct SIdleDecision {
    bool StartSaver = false;
    // When to look again; empty: when something happens (the source's next
    // crossing, an inhibitor's release, the saver's end).
    std::optional<long long> CheckAgainInMs;
};

// `thresholdMs` is the idle time asked for (at least 1000). While inhibited
// it looks again after a threshold (inhibitors that others keep tell us of
// no release).
SIdleDecision DecideIdle(const SIdleState& state, long long thresholdMs);
