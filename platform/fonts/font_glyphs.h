// Glyph bitmaps of a system font for the renderer's bitmap fonts: fontconfig
// finds the face ("Arial" gives Liberation Sans where fonts-liberation is
// installed, else any sans face), FreeType rasterises it without smoothing.
#pragma once

#include <string>

#include "render/glyph_set.h"

// Rasterises codes 0..254 (128..254 as Windows-1252) of the family at the
// given em height in pixels. Control codes and codes the face lacks get an
// empty glyph that does not move the pen. Returns false when no face loads.
bool RasteriseGlyphs(const std::string& family, int pixelHeight, SGlyphSet& out);

// The file the family resolves to, or "" when fontconfig finds nothing.
std::string FindFontFile(const std::string& family);

// A rasteriser for the renderer: the "Arial" face at the asked height.
GlyphRasteriser MakeSystemGlyphRasteriser();
