// The platform pieces the renderer stands on: a headless compatibility
// context, the system font's glyphs, Windows-1252 texts and PNG files.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/fonts/font_glyphs.h"
#include "platform/image/png_writer.h"
#include "platform/gl/frame_capture.h"
#include "render/windows1252.h"
#include "tests/render/headless_gl.h"

#ifndef GL_CONTEXT_PROFILE_MASK
// The profile query came with OpenGL 3.2, so a gl.h that stops at an older version lacks both
// names; they are defined as a pair when the mask is missing.
#define GL_CONTEXT_PROFILE_MASK 0x9126
#define GL_CONTEXT_COMPATIBILITY_PROFILE_BIT 0x00000002
#endif

TEST(HeadlessContext, IsACompatibilityContextWithDepthThatReadsBackClears)
{
    CHeadlessGl gl(64, 48);
    // ASSERT leaves the test here, since the GL calls below need a context to act on.
    ASSERT_TRUE(gl.Ok());
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << glGetString(GL_VERSION);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 24);

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear honours the scissor box, so the second clear turns only ten columns of five rows
    // blue and the rest stays red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 5);  // a blue band along the bottom
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<std::uint8_t> image = ReadFrameTopDown(64, 48);
    // A shorter image must stop the test before the offsets below index into it.
    ASSERT_EQ(image.size(), 64u * 48u * 4u);
    // Row 47 is the last of 48, so the bottom-left pixel starts at byte 47 * 64 * 4 = 12032;
    // adding 2 picks its blue channel.
    const std::size_t bottomLeft = (47u * 64u) * 4u, topLeft = 0;
    EXPECT_EQ(image[bottomLeft + 2], 255);  // image rows run top-down
    EXPECT_EQ(image[topLeft + 0], 255);

    std::string error;
    // An empty size must yield no context and a reason in the error text.
    EXPECT_FALSE(CEglContext::CreateHeadless(0, 10, error));
    EXPECT_FALSE(error.empty());
}

TEST(SystemFont, ArialResolvesToAMetricCompatibleFaceWithWindows1252Glyphs)
{
    const std::string file = FindFontFile("Arial");
    ASSERT_FALSE(file.empty());
    // Any other face fails here, even a genuine Arial, because the path must name Liberation Sans.
    EXPECT_NE(file.find("LiberationSans"), std::string::npos) << file;

    for (int height : {12, 36}) {
        SGlyphSet set;
        ASSERT_TRUE(RasteriseGlyphs("Arial", height, set));
        const SGlyphBitmap& capitalH = set.Glyphs['H'];
        // A capital is about 0.72 em high in Arial and Liberation Sans.
        EXPECT_NEAR(capitalH.Height, 0.72 * height, 0.12 * height + 1);
        EXPECT_EQ(capitalH.YOrigin, 0.0f);  // sits on the baseline
        EXPECT_GT(capitalH.XAdvance, capitalH.Width - 1);
        // One bit per pixel with each row padded to whole bytes: a width of 9 takes (9 + 7) / 8 =
        // 2 bytes a row.
        EXPECT_EQ(capitalH.Bits.size(), static_cast<std::size_t>((capitalH.Width + 7) / 8 * capitalH.Height));
        EXPECT_GT(set.Glyphs[' '].XAdvance, 0.0f);
        // Holds for an empty bitmap as well as for one with all bits clear.
        for (std::uint8_t bits : set.Glyphs[' '].Bits) EXPECT_EQ(bits, 0);
        EXPECT_FALSE(set.Glyphs[0x80].Bits.empty());  // the euro sign
        EXPECT_FALSE(set.Glyphs[0xE9].Bits.empty());  // e acute
        EXPECT_EQ(set.Glyphs['\n'].XAdvance, 0.0f);   // control codes draw nothing
        // 'p' reaches below the baseline.
        EXPECT_GT(set.Glyphs['p'].YOrigin, 0.0f);
    }
}

TEST(BitmapFontText, Utf8BecomesWindows1252AndOtherBytesStay)
{
    struct SCase {
        std::string in, out;
    } cases[] = {
        {"Simulation Step: 1 of 5000", "Simulation Step: 1 of 5000"},
        {"/home/j\xC3\xBCrgen/caf\xC3\xA9.zlm", "/home/j\xFCrgen/caf\xE9.zlm"},
        {"\xE2\x82\xAC 5 \xE2\x80\x94 ok", "\x80 5 \x97 ok"},   // euro, em dash
        {"\xE6\x97\xA5\xE6\x9C\xAC.zlm", "??.zlm"},            // not in the code page
        {"caf\xE9", "caf\xE9"},                                   // already 1252: kept
        {"\xC3", "\xC3"},                                         // truncated sequence: kept
    };
    for (const SCase& c : cases) EXPECT_EQ(TextForBitmapFont(c.in), c.out) << c.in;
    // The counter is an int because an unsigned char would wrap before reaching 256. Bytes that
    // map to code 0 are skipped; all others must survive the round trip.
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t code = Windows1252ToUnicode(static_cast<unsigned char>(byte));
        if (code != 0) {
            EXPECT_EQ(UnicodeToWindows1252(code), byte);
        }
    }
}

TEST(PngFile, WritesWhatReadsBack)
{
    std::vector<std::uint8_t> pixels(3 * 2 * 4);
    // The 24 bytes run from 0 to 230 without wrapping and are all distinct, so swapped channels,
    // rows or columns, or a lost alpha, would show.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 10);
    const std::string path = testing::TempDir() + "zelmora_png_test.png";
    std::string error;
    ASSERT_TRUE(WritePng(path, 3, 2, pixels, error)) << error;
    int width = 0, height = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(ReadPng(path, width, height, back, error)) << error;
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(back, pixels);
    std::remove(path.c_str());
    // The writer has to report a path it cannot open instead of creating the missing folder.
    EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", 3, 2, pixels, error));
}
