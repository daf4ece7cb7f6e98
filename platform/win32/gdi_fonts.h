// The bitmap fonts of the Windows saver: glyph bitmaps of a GDI font of the
// "Arial" face at the asked pixel height (height -pixelHeight, every other
// field of the font description 0), taken with GetGlyphOutline(GGO_BITMAP),
// from which the renderer builds its glBitmap display lists: the bitmaps and
// origins that wglUseFontBitmaps builds from the same font.
#pragma once

#include "render/glyph_set.h"

// Rasterises codes 0..254 (in the ANSI code page, Windows-1252 on western
// systems). Codes the font cannot draw give empty glyphs that do not move the
// pen. False when the font cannot be made.
bool RasteriseGdiGlyphs(int pixelHeight, SGlyphSet& out);

// A rasteriser for the renderer.
GlyphRasteriser MakeGdiGlyphRasteriser();
