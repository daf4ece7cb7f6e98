// Windows-1252: Latin-1 with printable characters in 0x80..0x9F.
#include "render/windows1252.h"

#include <cstdint>

namespace {

// 0x80..0x9F; 0 marks the undefined bytes.
constexpr char32_t HighControlRange[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Decodes one UTF-8 sequence at text[i]; returns false on a malformed one.
bool DecodeUtf8(const std::string& text, std::size_t& i, char32_t& out)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The lead byte gives the length and the top bits. 0x80..0xBF can only continue a sequence,
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF.
    const unsigned char lead = byte(i);
    int extra;
    char32_t value;
    if (lead < 0x80) { out = lead; ++i; return true; }
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; value = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; value = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; value = lead & 0x07; }
    else return false;
    // The last byte needed is at i + extra, so a sequence cut off by the end of the text fails
    // before it is read.
    if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    // Both outputs change only here and in the one-byte case, so a failed call leaves i at the bad
    // sequence.
    out = value;
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) return HighControlRange[byte - 0x80];
    return byte;
}

unsigned char UnicodeToWindows1252(char32_t codePoint)
{
    // Code points 0x80..0x9F must not pass straight through, because the code page gives those
    // bytes to other characters.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<unsigned char>(codePoint);
    }
    for (int k = 0; k < 32; ++k) {
        if (HighControlRange[k] != 0 && HighControlRange[k] == codePoint) {
            // The position in the table is the offset from 0x80: U+20AC at entry 0 gives 0x80,
            // U+0178 at entry 31 gives 0x9F.
            return static_cast<unsigned char>(0x80 + k);
        }
    }
    return 0;
}

std::string TextForBitmapFont(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        // One malformed sequence discards what was converted so far, so the result never mixes the
        // two encodings.
        if (!DecodeUtf8(text, i, codePoint)) return text;
        const unsigned char byte = UnicodeToWindows1252(codePoint);
        // A byte of 0 means either a missing character or a real U+0000; the code point tells them
        // apart, and the latter is kept.
        result.push_back(byte != 0 || codePoint == 0 ? static_cast<char>(byte) : '?');
    }
    return result;
}
