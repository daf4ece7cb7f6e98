// JSON text helpers.
#include "tools/zlm/json_text.h"

#include <cmath>
#include <cstdio>

#include "files/decimal_chars.h"

std::string JsonNumber(double value)
{
    // JSON has no text for NaN or the infinities.
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    return std::string(buffer, WriteShortest(buffer, sizeof buffer, value));
}

// Walks the bytes and copies a UTF-8 sequence only once it is whole and valid; on a bad one just
// the first byte is escaped and the next is looked at afresh.
std::string JsonQuoted(const std::string& text)
{
    std::string out = "\"";
    auto escape = [&out](unsigned code) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // Length of a well-formed UTF-8 sequence starting here, or 0.
            std::size_t length = 0;
            unsigned code = 0;
            // C0, C1 and F5 to FF start no valid sequence and leave length at 0. The masks keep
            // the lead byte's payload bits.
            if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
            else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
            else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
            if (length != 0 && i + length <= text.size()) {
                for (std::size_t k = 1; k < length; ++k) {
                    const unsigned char next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        length = 0;
                        break;
                    }
                    // Each further byte adds 6 bits: C5 81 gives 5 * 64 + 1 = 0x141.
                    code = (code << 6) | (next & 0x3F);
                }
            } else {
                length = 0;
            }
            // Two-byte forms need no test here, as leads from C2 up give at least 0x80.
            const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
            const bool invalid = (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
            if (length != 0 && !overlong && !invalid) {
                out.append(text, i, length);
                i += length;
            } else {
                escape(c);
                ++i;
            }
        }
    }
    return out + "\"";
}

std::string JsonVector(const CVector3D& v)
{
    // A coordinate that is not finite shows as null, so the array still parses.
    return "[" + JsonNumber(v.x) + "," + JsonNumber(v.y) + "," + JsonNumber(v.z) + "]";
}

