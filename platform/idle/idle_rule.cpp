// The idle watcher's decision.
#include "platform/idle/idle_rule.h"

#include <algorithm>

// Trusts the smaller of the two counts: 700000 ms idle but 250000 since the floor, with a
// threshold of 600000, means looking again in 350000.
SIdleDecision DecideIdle(const SIdleState& state, long long thresholdMs)
{
    if (state.SaverRunning) return {};
    if (state.Inhibited) return {false, thresholdMs};
    if (!state.SessionIdleMs) return {};
    const long long idle = std::max(0LL, std::min(*state.SessionIdleMs, state.SinceFloorMs));
    if (idle >= thresholdMs) return {true, std::nullopt};
    return {false, thresholdMs - idle};
}
