/*
 * Serves glyphs from prebuilt font tables: the returned rasteriser picks the font nearest the
 * wanted pixel height and copies its metrics and bitmaps unscaled.
 */
#include "platform/web/baked_glyphs.h"

#include <cstdlib>

GlyphRasteriser BakedGlyphRasteriser()
{
    return [](int pixelHeight, SGlyphSet& out) {
        const SBakedFont* best = nullptr;
        // On a tie the earlier font stays, since the comparison is strict.
        for (int i = 0; i < BakedFontCount; ++i)
            if (best == nullptr || std::abs(BakedFonts[i].PixelHeight - pixelHeight) < std::abs(best->PixelHeight - pixelHeight))
                best = &BakedFonts[i];
        // With no fonts, out is left untouched.
        if (best == nullptr) return false;
        for (int code = 0; code < GlyphCount; ++code) {
            const SBakedGlyph& g = best->Glyphs[code];
            SGlyphBitmap& to = out.Glyphs[code];
            to.Width = g.Width;
            to.Height = g.Height;
            to.XOrigin = g.XOrigin;
            to.YOrigin = g.YOrigin;
            to.XAdvance = g.XAdvance;
            // Rows are padded to whole bytes: 9 by 16 pixels take 2 * 16 = 32 bytes.
            const int bytes = (g.Width + 7) / 8 * g.Height;
            to.Bits.assign(best->Bits + g.BitsOffset, best->Bits + g.BitsOffset + bytes);
        }
        return true;
    };
}
