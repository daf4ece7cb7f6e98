// The further monitors' own systems.
#include "saver/monitor_systems.h"

#include <memory>
#include <utility>
#include <vector>

#include "saver/system_source.h"

namespace {

// Holds the systems of the monitors after the first and lends them, one at a time, to code that
// knows only the globals. Swap exchanges a held system with the globals, and a second Swap with
// the same k puts both back. Between the two, the list entry holds the saver's own document, so
// the list must not be resized then.
struct SMonitorSystem {
    CSaverDocument* Document = nullptr;
    std::string Status;
    std::int32_t Index = 1;
    std::int32_t Frames = 0;
    std::unique_ptr<SPendingDownload> Download;  // its next archive file on its way
};

// Systems 1, 2, ...: element k - 1 is system k.
std::vector<SMonitorSystem> g_Further;

}  // namespace

std::int32_t NextPosition(std::int32_t position, std::int32_t stride)
{
    const std::int64_t length = PlayOrderLength();
    // Counts from 0 while wrapping, and needs a length of at least 1. With length 5, position 4
    // and stride 3: (4 - 1 + 3) % 5 = 1, so position 2.
    std::int64_t p = (static_cast<std::int64_t>(position) - 1 + stride) % length;
    // The remainder takes the sign of the dividend, so a negative stride can leave p below 0.
    if (p < 0) p += length;
    return static_cast<std::int32_t>(p + 1);
}

void SetMonitorSystemCount(std::size_t count)
{
    const std::size_t further = count > 1 ? count - 1 : 0;
    while (g_Further.size() > further) {
        // The entry holds a plain pointer, so popping it would not free the document.
        delete g_Further.back().Document;
        g_Further.pop_back();
    }
    if (g_Further.size() == further || !g_Document) return;
    while (g_Further.size() < further) {
        SMonitorSystem system;
        system.Document = new CSaverDocument;
        system.Document->Renderer.Environment.SetGlyphRasteriser(g_Document->Renderer.Environment.GetGlyphRasteriser());
        system.Document->Renderer.DrawStatus = g_Document->Renderer.DrawStatus;
        // The size is read before the push: the first further system starts 1 position on, the
        // second 2.
        system.Index = NextPosition(SystemIndex, static_cast<std::int32_t>(g_Further.size() + 1));
        g_Further.push_back(std::move(system));
    }
}

std::size_t MonitorSystemCount() { return g_Further.size() + 1; }

void ReleaseMonitorSystems() { SetMonitorSystemCount(1); }

void monitor_systems_detail::Swap(std::size_t k)
{
    // For k 0 the index wraps to a huge value and at() throws before anything is exchanged.
    SMonitorSystem& system = g_Further.at(k - 1);
    std::swap(g_Document, system.Document);
    std::swap(StatusText, system.Status);
    std::swap(SystemIndex, system.Index);
    std::swap(FramesShown, system.Frames);
    std::swap(g_PendingDownload, system.Download);
}
