// Animated PNG files: what the writer stores is read back chunk by chunk by a
// small decoder here (CRCs, frame control, sequence numbers, inflated rows,
// blending), and libpng reads the same file as an ordinary PNG showing the
// first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/apng_writer.h"
#include "platform/image/png_writer.h"
#include "tests/gallery/apng_decode.h"

namespace {

std::string TempFile(const std::string& suffix)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "apng_" + test->name() + "_" + suffix;
}

// A frame of w x h RGBA pixels: a dark background with a square of the given
// colour at (sx, sy).
std::vector<std::uint8_t> Frame(int w, int h, int sx, int sy, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            const bool inSquare = x >= sx && x < sx + 5 && y >= sy && y < sy + 4;
            p[0] = inSquare ? r : static_cast<std::uint8_t>(x * 3);
            p[1] = inSquare ? g : static_cast<std::uint8_t>(y * 5);
            p[2] = inSquare ? b : 20;
            p[3] = 255;
        }
    }
    return rgba;
}

// What a frame should look like after the palette: every pixel's nearest colour.
std::vector<std::uint8_t> Quantised(const std::vector<std::uint8_t>& rgba)
{
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        std::uint8_t r, g, b;
        ApngPaletteColour(ApngPaletteIndex(rgba[i], rgba[i + 1], rgba[i + 2]), r, g, b);
        rgb.insert(rgb.end(), {r, g, b});
    }
    return rgb;
}

}  // namespace

TEST(ApngPalette, TakesTheNearestColourAndKeepsGreysGrey)
{
    std::vector<std::array<int, 3>> palette;
    for (int i = 0; i < 255; ++i) {
        std::uint8_t r, g, b;
        ApngPaletteColour(static_cast<std::uint8_t>(i), r, g, b);
        palette.push_back({r, g, b});
        // Every palette colour is its own nearest.
        std::uint8_t r2, g2, b2;
        ApngPaletteColour(ApngPaletteIndex(r, g, b), r2, g2, b2);
        const std::array<int, 3> again = {r2, g2, b2};
        EXPECT_EQ(again, palette.back()) << i;
    }
    // Against a search of the whole palette, on a lattice of colours.
    for (int r = 0; r < 256; r += 17) {
        for (int g = 3; g < 256; g += 19) {
            for (int b = 7; b < 256; b += 23) {
                int best = 1 << 30;
                for (const auto& p : palette)
                    best = std::min(best, (r - p[0]) * (r - p[0]) + (g - p[1]) * (g - p[1]) + (b - p[2]) * (b - p[2]));
                const std::uint8_t index = ApngPaletteIndex(r, g, b);
                ASSERT_NE(index, ApngTransparentIndex);
                const auto& p = palette[index];
                EXPECT_EQ((r - p[0]) * (r - p[0]) + (g - p[1]) * (g - p[1]) + (b - p[2]) * (b - p[2]), best)
                    << r << "," << g << "," << b;
            }
        }
    }
    // A mid grey of a grid line stays grey, within a few levels.
    std::uint8_t r, g, b;
    ApngPaletteColour(ApngPaletteIndex(150, 150, 150), r, g, b);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_NEAR(r, 150, 4);
}

TEST(ApngWriter, FramesReadBackAsWrittenAndTheAnimationLoops)
{
    const int w = 40, h = 30;
    const std::vector<std::vector<std::uint8_t>> frames = {
        Frame(w, h, 2, 3, 255, 0, 0),
        Frame(w, h, 9, 5, 255, 0, 0),   // the square moves
        Frame(w, h, 9, 5, 255, 0, 0),   // nothing changes
        Frame(w, h, 30, 20, 0, 255, 255),
    };
    const std::string path = TempFile("moving.png");
    std::string error;
    {
        CApngWriter writer(w, h, static_cast<int>(frames.size()), 45);
        ASSERT_TRUE(writer.Open(path, error)) << error;
        for (const auto& f : frames) ASSERT_TRUE(writer.AddFrame(f, error)) << error;
        ASSERT_TRUE(writer.Finish(error)) << error;
    }
    SDecoded decoded;
    ASSERT_TRUE(Decode(path, decoded));
    EXPECT_EQ(decoded.Width, w);
    EXPECT_EQ(decoded.Height, h);
    EXPECT_EQ(decoded.FrameCount, frames.size());
    EXPECT_EQ(decoded.Plays, 0u);  // for ever
    ASSERT_EQ(decoded.Frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(decoded.Frames[i], Quantised(frames[i])) << "frame " << i;
        EXPECT_EQ(decoded.DelaysMs[i], 45);
    }
    // acTL before the first IDAT, as animating viewers require.
    std::size_t actl = 0, idat = 0;
    for (std::size_t i = 0; i < decoded.Chunks.size(); ++i) {
        if (decoded.Chunks[i].Type == "acTL") actl = i;
        if (decoded.Chunks[i].Type == "IDAT" && idat == 0) idat = i;
    }
    EXPECT_LT(actl, idat);
    // Later frames store only what changed: the second frame's rectangle
    // covers both places of the square and no more.
    int fcTL = 0;
    for (const SChunk& c : decoded.Chunks) {
        if (c.Type != "fcTL" || fcTL++ != 1) continue;
        EXPECT_EQ(U32(&c.Data[4]), 12u);  // width: x from 2 to 13
        EXPECT_EQ(U32(&c.Data[8]), 6u);   // height: y from 3 to 8
        EXPECT_EQ(U32(&c.Data[12]), 2u);
        EXPECT_EQ(U32(&c.Data[16]), 3u);
    }

    // Viewers that do not animate show the first frame.
    int pw = 0, ph = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(ReadPng(path, pw, ph, pixels, error)) << error;
    ASSERT_EQ(pw, w);
    const std::vector<std::uint8_t> expected = Quantised(frames[0]);
    for (std::size_t i = 0, j = 0; i < pixels.size(); i += 4, j += 3) {
        ASSERT_EQ(pixels[i], expected[j]);
        ASSERT_EQ(pixels[i + 1], expected[j + 1]);
        ASSERT_EQ(pixels[i + 2], expected[j + 2]);
        ASSERT_EQ(pixels[i + 3], 255);
    }
    std::remove(path.c_str());
}

TEST(ApngWriter, RefusesWhatItCannotHoldAndLeavesNoHalfFile)
{
    std::string error;
    const std::string path = TempFile("refused.png");
    struct SCase {
        int W, H, Frames, Delay;
    };
    const SCase refused[] = {{0, 10, 1, 30}, {10, CApngWriter::MaxSide + 1, 1, 30}, {10, 10, 0, 30},
                             {10, 10, CApngWriter::MaxFrames + 1, 30}, {10, 10, 1, 0}, {10, 10, 1, 70000}};
    for (const SCase& c : refused) {
        CApngWriter writer(c.W, c.H, c.Frames, c.Delay);
        EXPECT_FALSE(writer.Open(path, error)) << c.W << "x" << c.H << " " << c.Frames << " " << c.Delay;
    }
    {
        CApngWriter writer(8, 8, 2, 30);
        ASSERT_TRUE(writer.Open(path, error)) << error;
        EXPECT_FALSE(writer.AddFrame(std::vector<std::uint8_t>(7 * 8 * 4), error));  // wrong size
        ASSERT_TRUE(writer.AddFrame(std::vector<std::uint8_t>(8 * 8 * 4), error)) << error;
        EXPECT_FALSE(writer.Finish(error));  // one frame short
        EXPECT_NE(error.find("1 of 2"), std::string::npos) << error;
    }
    std::ifstream left(path);
    EXPECT_FALSE(left.good()) << "an unfinished animation was left behind";
    CApngWriter writer(8, 8, 1, 30);
    EXPECT_FALSE(writer.Open("/no/such/folder/a.png", error));
    EXPECT_NE(error.find("cannot write /no/such/folder/a.png"), std::string::npos) << error;
}
