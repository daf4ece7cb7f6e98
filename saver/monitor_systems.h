// "A different system on each monitor": beside the saver's own system (the
// document and the frame driver's values of saver/saver_state.h, shown on
// the first monitor) every further monitor runs a system of its own, with
// its own document, status text, position in the order and frame count.
// All of them draw into the one window with its one context.
//
// Monitor k (counting from 0) starts at the position k after the saver's
// own, so that with the archive monitor k + 1 shows the day k + 1 back; each
// takes up its next system on its own count, moving on by the number of
// monitors, so that together they walk through the order without showing a
// system twice in a round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "saver/saver_state.h"

// Makes or drops the further monitors' systems so that count systems run in
// all (count 0 or 1: the saver's own alone). New ones start as described
// above from the saver's own SystemIndex.
void SetMonitorSystemCount(std::size_t count);
std::size_t MonitorSystemCount();  // at least 1

// Runs f with system k in the place of the saver's own: g_Document,
// StatusText, SystemIndex, FramesShown and g_PendingDownload are system k's
// meanwhile. k 0 is the saver's own.
template <typename F>
void WithMonitorSystem(std::size_t k, F&& f);

// Destroys the further monitors' systems (with the context current).
void ReleaseMonitorSystems();

// The next position in the order for a system that moves on by stride
// positions from position, within the order's length.
std::int32_t NextPosition(std::int32_t position, std::int32_t stride);

namespace monitor_systems_detail {
void Swap(std::size_t k);
}

template <typename F>
void WithMonitorSystem(std::size_t k, F&& f)
{
    if (k == 0) {
        f();
        return;
    }
    monitor_systems_detail::Swap(k);
    try {
        f();
    } catch (...) {
        monitor_systems_detail::Swap(k);
        throw;
    }
    monitor_systems_detail::Swap(k);
}
