// fontconfig + FreeType glyph rasterising for the bitmap fonts.
#include "platform/fonts/font_glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "render/windows1252.h"

namespace {

// Returns the file of the closest font fontconfig knows for the pattern, or an empty string when
// start-up, parsing or matching fails. Both patterns are destroyed here.
std::string MatchFile(const char* pattern)
{
    std::string path;
    if (!FcInit()) return path;
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (query == nullptr) return path;
    // The configuration's rules and then the defaults must be filled into the query before
    // FcFontMatch compares it with the installed fonts.
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            // The file name belongs to the match, so it is copied before the match is destroyed.
            path = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(query);
    return path;
}

// Copies FreeType's top-down monochrome bitmap into glBitmap's bottom-up rows.
void CopyMonoBitmap(const FT_Bitmap& bitmap, SGlyphBitmap& glyph)
{
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
    const int rowBytes = (glyph.Width + 7) / 8;
    // Starts from all zero bits, because the grey branch below only sets pixels and does not clear
    // them.
    glyph.Bits.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(glyph.Height), 0);
    for (int row = 0; row < glyph.Height; ++row) {
        // FreeType's pitch is signed and can be larger than rowBytes, so source rows are stepped
        // by pitch and target rows by rowBytes.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* target = glyph.Bits.data() + static_cast<std::size_t>(glyph.Height - 1 - row) * rowBytes;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            std::memcpy(target, source, static_cast<std::size_t>(rowBytes));
        } else {  // 8-bit grey: a pixel is set from half coverage up
            for (int column = 0; column < glyph.Width; ++column) {
                // The leftmost pixel is the highest bit: column 10 goes to byte 1 with mask 0x20.
                if (source[column] >= 128) target[column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
            }
        }
    }
}

}  // namespace

std::string FindFontFile(const std::string& family)
{
    return MatchFile(family.c_str());
}

// Tries the family first and a generic sans face second, then fills one entry of the set per code.
// A failure before the glyph loop leaves the set as it was; after that, a code that cannot be
// drawn costs only its own glyph.
bool RasteriseGlyphs(const std::string& family, int pixelHeight, SGlyphSet& out)
{
    if (pixelHeight < 1) return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    bool loaded = false;
    for (const std::string& pattern : {family, std::string("sans-serif")}) {
        const std::string file = MatchFile(pattern.c_str());
        if (!file.empty() && FT_New_Face(library, file.c_str(), 0, &face) == 0) {
            loaded = true;
            break;
        }
    }
    if (!loaded || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        // The face may have loaded and only the size been refused, so it can still need releasing
        // here.
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }
    for (int code = 0; code < GlyphCount; ++code) {
        SGlyphBitmap& glyph = out.Glyphs[static_cast<std::size_t>(code)];
        // Cleared first, so that each continue below leaves an empty glyph and nothing from an
        // earlier use of the set.
        glyph = SGlyphBitmap();
        const char32_t codePoint = Windows1252ToUnicode(static_cast<unsigned char>(code));
        if (codePoint < 0x20 || codePoint == 0x7F) continue;  // control codes draw nothing
        const FT_UInt index = FT_Get_Char_Index(face, codePoint);
        // Index 0 is FreeType's missing-glyph symbol, which would otherwise be drawn as a
        // placeholder.
        if (index == 0) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        glyph.Width = static_cast<int>(slot->bitmap.width);
        glyph.Height = static_cast<int>(slot->bitmap.rows);
        // FreeType gives the bitmap's left edge relative to the pen, while the origin is the pen's
        // place inside the bitmap, so the sign flips.
        glyph.XOrigin = static_cast<float>(-slot->bitmap_left);
        // The number of rows below the baseline: 10 rows with the top 7 above it give 3.
        glyph.YOrigin = static_cast<float>(glyph.Height - slot->bitmap_top);
        // The advance comes in 64ths of a pixel: 640 means 10 pixels.
        glyph.XAdvance = static_cast<float>(slot->advance.x) / 64.0f;
        if (glyph.Width > 0 && glyph.Height > 0 && slot->bitmap.buffer != nullptr) {
            CopyMonoBitmap(slot->bitmap, glyph);
        } else {
            // A glyph without pixels, such as the space, keeps the advance set above and so still
            // moves the pen.
            glyph.Width = 0;
            glyph.Height = 0;
        }
    }
    // The face goes before its library, since FT_Done_FreeType also destroys the faces still open
    // in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

GlyphRasteriser MakeSystemGlyphRasteriser()
{
    // Each height is rasterised once per process and shared by every
    // renderer (a saver preview and its full-screen run, tests).
    return [](int pixelHeight, SGlyphSet& out) {
        static std::mutex mutex;
        static std::map<int, std::shared_ptr<const SGlyphSet>> cache;
        // Held while rasterising too, so two threads asking for the same height do the work once;
        // requests for other heights wait as well.
        std::lock_guard<std::mutex> lock(mutex);
        // A height not seen before gets a null entry here, which the next test takes as the sign
        // to rasterise.
        auto& entry = cache[pixelHeight];
        if (!entry) {
            auto set = std::make_shared<SGlyphSet>();
            if (!RasteriseGlyphs("Arial", pixelHeight, *set)) {
                // Removes the null entry, so a later call simply tries again. The reference to it
                // is dead from here on.
                cache.erase(pixelHeight);
                return false;
            }
            entry = std::move(set);
        }
        // The caller gets its own copy and cannot change the cached set.
        out = *entry;
        return true;
    };
}
