// A small decoder of animated PNG files as our writer makes them (8-bit
// palette, filter 0 rows, dispose none), for the tests: every chunk's CRC is
// checked, sequence numbers are followed and the frames are played.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Turns an animated PNG file into the sequence of full pictures a viewer would show. Decode first
// cuts the file into chunks and checks their CRCs, then walks them in order, drawing each frame's
// rectangle onto one canvas of palette indices and storing an RGB copy after it. The latest fcTL
// chunk sets the rectangle and blend mode for the image data that follows. Decode stops at the
// first fault with a message, leaving in the output what was gathered so far, and it appends
// without clearing, so pass a fresh SDecoded. U32 reads big-endian numbers: bytes 0, 0, 1, 0 give
// 256.
inline std::uint32_t U32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Data is the payload alone; the length, type and CRC around it are stripped.
struct SChunk {
    std::string Type;
    std::vector<std::uint8_t> Data;
};

struct SDecoded {
    std::vector<SChunk> Chunks;
    int Width = 0, Height = 0;
    // Both keep these values when there is no acTL chunk. Plays starts at 99 because 0 is a real
    // value there, meaning endless repetition.
    std::uint32_t FrameCount = 0, Plays = 99;
    // Palette has three bytes per entry and Alpha one; Alpha may be shorter than the palette.
    std::vector<std::uint8_t> Palette, Alpha;
    std::vector<int> DelaysMs;
    std::vector<std::vector<std::uint8_t>> Frames;  // RGB of the whole canvas after each frame
};

// Reads every chunk, checking signature and CRCs; then plays the animation.
inline ::testing::AssertionResult Decode(const std::string& path, SDecoded& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // A file that cannot be opened yields no bytes and fails here too.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0)
        return ::testing::AssertionFailure() << "no PNG signature";
    std::size_t at = 8;
    while (at < bytes.size()) {
        // Twelve bytes are the smallest chunk: four each for length, type and CRC, with an empty
        // payload.
        if (at + 12 > bytes.size()) return ::testing::AssertionFailure() << "truncated chunk";
        const std::uint32_t length = U32(&bytes[at]);
        if (at + 12 + length > bytes.size()) return ::testing::AssertionFailure() << "chunk runs past the end";
        SChunk chunk{std::string(reinterpret_cast<const char*>(&bytes[at + 4]), 4),
                     std::vector<std::uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)};
        // The CRC covers type and payload but not the length field, hence the start at offset 4
        // and the four extra bytes.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), &bytes[at + 4], length + 4);
        if (crc != U32(&bytes[at + 8 + length])) return ::testing::AssertionFailure() << "bad CRC in " << chunk.Type;
        out.Chunks.push_back(chunk);
        // An IHDR at offset 8 with 13 bytes of payload takes 25 bytes, so the next chunk starts at
        // 33.
        at += 12 + length;
    }
    if (out.Chunks.empty() || out.Chunks.front().Type != "IHDR" || out.Chunks.back().Type != "IEND")
        return ::testing::AssertionFailure() << "IHDR must come first and IEND last";

    std::vector<std::uint8_t> canvas;  // palette indices
    // fcTL and fdAT share one counter, while IDAT carries no number: fcTL 0, IDAT, fcTL 1, fdAT 2.
    std::uint32_t expectedSequence = 0;
    int fx = 0, fy = 0, fw = 0, fh = 0, blend = 0;
    for (const SChunk& c : out.Chunks) {
        if (c.Type == "IHDR") {
            out.Width = static_cast<int>(U32(&c.Data[0]));
            out.Height = static_cast<int>(U32(&c.Data[4]));
            if (c.Data[8] != 8 || c.Data[9] != 3) return ::testing::AssertionFailure() << "not 8-bit palette";
            canvas.assign(static_cast<std::size_t>(out.Width) * out.Height, 0);
        } else if (c.Type == "PLTE") {
            out.Palette = c.Data;
        } else if (c.Type == "tRNS") {
            out.Alpha = c.Data;
        } else if (c.Type == "acTL") {
            out.FrameCount = U32(&c.Data[0]);
            out.Plays = U32(&c.Data[4]);
        } else if (c.Type == "fcTL") {
            if (U32(&c.Data[0]) != expectedSequence++) return ::testing::AssertionFailure() << "fcTL out of sequence";
            fw = static_cast<int>(U32(&c.Data[4]));
            fh = static_cast<int>(U32(&c.Data[8]));
            fx = static_cast<int>(U32(&c.Data[12]));
            fy = static_cast<int>(U32(&c.Data[16]));
            const int num = (c.Data[20] << 8) | c.Data[21], den = (c.Data[22] << 8) | c.Data[23];
            // A denominator of 0 stands for 100, so 5/0 is 50 ms; otherwise the division
            // truncates, and 1/30 gives 33 ms.
            out.DelaysMs.push_back(den == 0 ? num * 10 : num * 1000 / den);
            // Op 0 leaves the canvas as drawn, which is why it is carried from frame to frame
            // without a reset.
            if (c.Data[24] != 0) return ::testing::AssertionFailure() << "unexpected dispose op";
            blend = c.Data[25];
            if (fx + fw > out.Width || fy + fh > out.Height) return ::testing::AssertionFailure() << "frame outside";
        } else if (c.Type == "IDAT" || c.Type == "fdAT") {
            std::size_t skip = 0;
            if (c.Type == "fdAT") {
                if (U32(&c.Data[0]) != expectedSequence++) return ::testing::AssertionFailure() << "fdAT out of sequence";
                skip = 4;
            }
            // Each row is a filter byte followed by fw indices, so a 4 by 2 frame inflates to 10
            // bytes.
            std::vector<std::uint8_t> raw(static_cast<std::size_t>(fh) * (fw + 1));
            uLongf rawSize = raw.size();
            // The size must match exactly, so a frame has to sit in a single chunk as one complete
            // zlib stream.
            if (uncompress(raw.data(), &rawSize, c.Data.data() + skip, c.Data.size() - skip) != Z_OK ||
                rawSize != raw.size())
                return ::testing::AssertionFailure() << "frame data does not inflate to its rectangle";
            for (int y = 0; y < fh; ++y) {
                const std::uint8_t* row = &raw[static_cast<std::size_t>(y) * (fw + 1)];
                if (row[0] != 0) return ::testing::AssertionFailure() << "unexpected row filter";
                for (int x = 0; x < fw; ++x) {
                    const std::uint8_t index = row[1 + x];
                    // Indices past the end of tRNS are opaque, and so is every alpha other than 0.
                    const bool transparent = index < out.Alpha.size() && out.Alpha[index] == 0;
                    // Blend 1 lets the earlier pixel show through; blend 0 overwrites it even with
                    // a transparent index.
                    if (blend == 1 && transparent) continue;
                    canvas[static_cast<std::size_t>(fy + y) * out.Width + fx + x] = index;
                }
            }
            // Alpha is not applied here, so pixels never drawn show the colour of palette entry 0.
            std::vector<std::uint8_t> rgb;
            for (std::uint8_t index : canvas)
                rgb.insert(rgb.end(), out.Palette.begin() + 3 * index, out.Palette.begin() + 3 * index + 3);
            out.Frames.push_back(rgb);
        }
    }
    return ::testing::AssertionSuccess();
}

