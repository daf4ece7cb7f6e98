// The page's fonts: glyphs rasterised when the web build is made, from the
// same face and by the same code as the Linux build's (FreeType, no
// smoothing), at the heights of the status and label fonts at scales 1 and 2.
#pragma once

#include "render/glyph_set.h"

// Fills the set from the baked height nearest the one asked; false when the
// build baked none.
GlyphRasteriser BakedGlyphRasteriser();

// What scripts/build-web generates (platform/web/bake_glyphs.cpp writes it):
// per baked height, the glyphs' measures and their bits end to end.
struct SBakedGlyph {
    short Width, Height;
    float XOrigin, YOrigin, XAdvance;
    int BitsOffset;
};
struct SBakedFont {
    int PixelHeight;
    const SBakedGlyph* Glyphs;  // GlyphCount of them
    const unsigned char* Bits;
};
extern const SBakedFont BakedFonts[];
extern const int BakedFontCount;
