// What the passes of one frame share: the detail rule read from this
// frame's projection, the renderer's shape cache and scratch arena, and
// counts of what the frame drew. The scene renderer makes one per frame and
// hands it down; tests make their own around a cache and an arena.
#pragma once

#include <cstddef>

#include "render/scratch_arena.h"
#include "render/shape_cache.h"
#include "render/sphere_detail.h"

// Counts of one frame, for tests and benchmarks.
struct SFrameCounts {
    std::size_t Spheres = 0;        // spheres drawn (rings not counted)
    std::size_t TrailVertices = 0;  // vertices of line and point trails sent to OpenGL
    std::size_t TrailDraws = 0;     // draws of line and point trails (one per group drawn together)
    std::size_t CurveTrails = 0;    // curve trails drawn
};

struct SFrameContext {
    SFrameContext(CShapeCache& shapes, SScratchArena& scratch, SSphereDetail detail = {})
        : Detail(detail), Shapes(shapes), Scratch(scratch)
    {
    }

    // The monitor's scale (render/pixel_size.h): every width and point size
    // in pixels is multiplied by it.
    double PixelScale = 1.0;
    // Disabled: every sphere at the tessellation its file asks for.
    SSphereDetail Detail;
    CShapeCache& Shapes;
    SScratchArena& Scratch;
    SFrameCounts Counts;
};
