// The glyph bitmaps from which the renderer builds its bitmap fonts.
//
// The renderer itself only knows OpenGL, so the host that owns the platform's
// font services hands it a rasteriser (see CEnvironmentRenderer::
// SetGlyphRasteriser). Codes 128..254 are the characters of Windows-1252.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// One character as glBitmap takes it.
struct SGlyphBitmap {
    int Width = 0;         // pixels per row
    int Height = 0;        // rows
    float XOrigin = 0.0f;  // glBitmap xorig: the pen is this far right of the left column
    float YOrigin = 0.0f;  // glBitmap yorig: the baseline is this many rows above the bottom row
    float XAdvance = 0.0f; // pen movement after the glyph, pixels
    // Rows from the bottom up, each (Width + 7) / 8 bytes, most significant bit
    // leftmost; empty when the glyph has no pixels.
    std::vector<std::uint8_t> Bits;
};

// Codes 0..254, one display list each.
inline constexpr int GlyphCount = 255;

struct SGlyphSet {
    std::array<SGlyphBitmap, GlyphCount> Glyphs;
};

// Fills the set for a font whose characters are pixelHeight pixels high
// (the em height, as a negative height asks of a Windows font). Returns false
// when no font can be had.
using GlyphRasteriser = std::function<bool(int pixelHeight, SGlyphSet& out)>;
