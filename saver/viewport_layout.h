// Where the saver draws in its window. A window on one monitor (or handed to
// the saver) has one viewport, its whole client area. A full-screen window
// over several monitors has one viewport per monitor, each with its own
// projection, so that every monitor frames the whole system as a single one
// would; whatever lies between them (the gaps of an uneven layout) is cleared
// to black.
//
// The host asks the operating system for the monitors and hands their
// rectangles over in the window's client coordinates (top-left origin, y
// down); nothing here knows where they came from.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "render/scene_renderer.h"
#include "saver/choice_settings.h"

// Monitors beyond this many are ignored: no real desktop has more, and a
// broken answer from a server must not make a frame cost without bound.
inline constexpr std::size_t MaxViewports = 64;

struct SViewportLayout {
    SViewportRect Surface;                 // the client area, (0, 0) to (width, height)
    std::vector<SViewportRect> Viewports;  // never empty: the whole surface when nothing else
    bool HasGaps = false;                  // some of the surface lies outside every viewport
    bool Overlapping = false;              // some viewports share pixels
    // The scale of each viewport's monitor, in the order of Viewports (see
    // saver/display_scale.h); 1 for a viewport without one.
    std::vector<double> Scales;
    double ScaleOf(std::size_t viewport) const { return viewport < Scales.size() ? Scales[viewport] : 1.0; }
};

// The layout of a client area over the given monitors: each monitor clipped to
// the client area, empty ones and repeats (mirrored outputs) dropped, the
// rest kept in the order given. With no monitor left, one viewport covers the
// whole client area.
SViewportLayout MakeViewportLayout(const SViewportRect& client, const std::vector<SViewportRect>& monitors);

// Gives every viewport of the layout the scale scaleAt returns for its
// rectangle (in the client area's coordinates), bounded to 0.5..8.
void AssignViewportScales(SViewportLayout& layout, const std::function<double(const SViewportRect&)>& scaleAt);

// How a tick fills the viewports under the Monitors setting: which
// rectangles get a picture, which system each shows, and which are copies.
struct SViewportDraw {
    SViewportRect Viewport;
    int CopyOf = -1;         // >= 0: the picture of that earlier draw (of the same size) is copied here
    std::size_t System = 0;  // the system drawn: 0 the saver's own, k the k-th monitor's own ("different")
    double Scale = 1.0;      // the monitor's scale (SViewportLayout::Scales); the first monitor's for "span"
};

// "each": every viewport, and one that has the size and the scale of an
// earlier drawn one (none overlapping) is a copy of it; "span": the whole surface;
// "different": every viewport with a system of its own; "main": the first
// viewport (the hosts list the primary monitor first) and nothing else.
std::vector<SViewportDraw> PlanViewportDraws(const SViewportLayout& layout, EMonitorsChoice monitors);

// The number of systems a plan shows.
std::size_t SystemsOfPlan(const std::vector<SViewportDraw>& plan);
