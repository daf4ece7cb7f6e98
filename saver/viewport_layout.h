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
