// Glyph bitmaps from GDI.
#include "platform/win32/gdi_fonts.h"

#include <windows.h>

#include "render/windows1252.h"

namespace {

// GGO_BITMAP rows run top down, each padded to 4 bytes; glBitmap's run
// bottom up, each (width + 7) / 8 bytes.
void CopyRows(const std::vector<BYTE>& gdi, int width, int height, SGlyphBitmap& glyph)
{
    const std::size_t gdiStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t glStride = (static_cast<std::size_t>(width) + 7) / 8;
    glyph.Bits.assign(glStride * static_cast<std::size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
        const std::size_t from = static_cast<std::size_t>(row) * gdiStride;
        const std::size_t to = static_cast<std::size_t>(height - 1 - row) * glStride;
        for (std::size_t i = 0; i < glStride && from + i < gdi.size(); ++i) glyph.Bits[to + i] = gdi[from + i];
    }
}

}  // namespace

bool RasteriseGdiGlyphs(int pixelHeight, SGlyphSet& out)
{
    out = SGlyphSet();
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HFONT font = ::CreateFontW(-pixelHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, L"Arial");
    if (!font) {
        ::DeleteDC(dc);
        return false;
    }
    HGDIOBJ previous = ::SelectObject(dc, font);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    std::vector<BYTE> bits;
    for (int code = 0; code < GlyphCount; ++code) {
        SGlyphBitmap& glyph = out.Glyphs[static_cast<std::size_t>(code)];
        // Byte v of a text draws the Windows-1252 character v, whatever the
        // code page of the machine, as on every other platform.
        const char32_t codePoint = Windows1252ToUnicode(static_cast<unsigned char>(code));
        if (codePoint < 0x20 || codePoint == 0x7F) continue;  // control codes draw nothing
        const UINT character = static_cast<UINT>(codePoint);
        GLYPHMETRICS gm{};
        const DWORD size = ::GetGlyphOutlineW(dc, character, GGO_BITMAP, &gm, 0, nullptr, &identity);
        if (size == GDI_ERROR) continue;
        glyph.XAdvance = static_cast<float>(gm.gmCellIncX);
        if (size == 0) continue;  // a blank such as the space: only the advance
        bits.assign(size, 0);
        if (::GetGlyphOutlineW(dc, character, GGO_BITMAP, &gm, size, bits.data(), &identity) == GDI_ERROR)
            continue;
        const int width = static_cast<int>(gm.gmBlackBoxX);
        const int height = static_cast<int>(gm.gmBlackBoxY);
        // A glyph larger than its font can draw is not believed.
        if (width <= 0 || height <= 0 || width > 8 * pixelHeight || height > 8 * pixelHeight) continue;
        glyph.Width = width;
        glyph.Height = height;
        glyph.XOrigin = static_cast<float>(-gm.gmptGlyphOrigin.x);
        glyph.YOrigin = static_cast<float>(height - gm.gmptGlyphOrigin.y);
        CopyRows(bits, width, height, glyph);
    }
    ::SelectObject(dc, previous);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    return true;
}

GlyphRasteriser MakeGdiGlyphRasteriser() { return RasteriseGdiGlyphs; }
