// `zlm render`: a system file in, a PNG of the frame the saver would draw out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/image/png_writer.h"

namespace {

const std::string Zlm = std::string(ZELMORA_BINARY_DIR) + "/tools/zlm/zlm";

// A temporary file name of the running test's own, so that tests run in
// parallel processes never share one.
std::string TempFile(const std::string& suffix)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart the same test run at once from other build trees.
    return testing::TempDir() + "zlm_render_" + test->name() + "_" + std::to_string(getpid()) + "_" + suffix;
}

// Runs the tool through the shell and returns its exit status. The environment text is put
// directly before the program's path, so it must end in a space.
int RunZlm(const std::string& arguments, const std::string& environment = "")
{
    // Each run overwrites the same stderr file, so Stderr() gives the output of the latest run
    // only.
    const int status = std::system((environment + Zlm + " " + arguments + " 2>" + TempFile("stderr")).c_str());
    // The exit code sits in bits 8 to 15 of the wait status: 512 gives 2. If system itself fails
    // with -1, the result is 255.
    return (status >> 8) & 0xFF;
}

std::string Stderr()
{
    std::ifstream in(TempFile("stderr"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own system file: one red planet of radius 2 at the origin, viewed from 20
// units away along -y. Stars, axes, labels and the solar plane are off, so the middle of the frame
// can be expected red and the corner black.
class ZlmRender : public testing::Test {
protected:
    void SetUp() override
    {
        system = TempFile("one_planet.zlm");
        std::ofstream out(system);
        out << "Simulation Settings\n\tCollisionType\t2\n\n"
               "Drawing Settings\n\tLightingAmbient\t1\n\n"
               "Environment Settings\n\tStarsDisplay\t0\n\tAxesDisplay\t0\n\tAxesLabelsDisplay\t0\n\n"
               "Solar Plane\n\tDisplay\t0\n\n"
               "View Controls\n\tViewPosition\t0,-20,0\n\n"
               "Planet\n\tRadius\t2\n\tPosition\t0,0,0\n\tColor\t255,0,0\n";
    }
    void TearDown() override
    {
        std::remove(system.c_str());
        std::remove(TempFile("stderr").c_str());
    }

    // Deletes the PNG whether or not it could be read, so each image can be read only once.
    bool Read(const std::string& png, int& width, int& height, std::vector<std::uint8_t>& pixels)
    {
        std::string error;
        const bool ok = ReadPng(png, width, height, pixels, error);
        std::remove(png.c_str());
        return ok;
    }

    std::string system;
};

}  // namespace

TEST_F(ZlmRender, WritesTheFrameAtTheAskedSize)
{
    const std::string png = TempFile("a.png");
    // The two escaped bytes are é in UTF-8, which puts a non-ASCII character through the status
    // text. The single quotes are for the shell.
    ASSERT_EQ(RunZlm("render " + system + " --steps 3 --size 200x150 -o " + png + " --status 'caf\xC3\xA9'"), 0) << Stderr();
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(Read(png, width, height, pixels));
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 150);
    // Four bytes a pixel, row by row: row 75, column 100 is pixel 15100, so its red byte is at
    // 60400.
    const std::size_t centre = (75u * 200u + 100u) * 4u;
    EXPECT_EQ(pixels[centre], 255);
    EXPECT_EQ(pixels[centre + 1], 0);
    const std::size_t corner = 0;
    EXPECT_EQ(pixels[corner], 0);
    // Status lines at the bottom: the step counter and the text.
    int inked = 0;
    // Looks at the bottom 42 rows, 108 to 149, and counts the pixels whose red byte is 255.
    for (int y = 150 - 42; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) inked += pixels[(static_cast<std::size_t>(y) * 200 + x) * 4] == 255;
    }
    EXPECT_GT(inked, 100);

    // The steps were run: the step counter differs from a frame after 0 steps.
    const std::string png0 = TempFile("b.png");
    // Apart from the output name, only --steps is missing here, so a difference between the two
    // images comes from the steps.
    ASSERT_EQ(RunZlm("render " + system + " --size 200x150 -o " + png0 + " --status 'caf\xC3\xA9'"), 0) << Stderr();
    std::vector<std::uint8_t> pixels0;
    ASSERT_TRUE(Read(png0, width, height, pixels0));
    EXPECT_NE(pixels, pixels0);
}

TEST_F(ZlmRender, ReportsBadArgumentsAndUnreadableFiles)
{
    struct SCase {
        std::string arguments;
        int status;
    } cases[] = {
        {"", 2},
        {system + " --size 0x10", 2},
        {system + " --size 100", 2},
        {system + " --size 9000x10", 2},
        {system + " --steps -1", 2},
        {system + " --frobnicate", 2},
        {testing::TempDir() + "no_such_system.zlm -o /dev/null", 1},
        {system + " -o /nonexistent-dir/frame.png --size 8x8", 1},
        {system + " --scale", 2},
        {system + " --scale 0.4", 2},
        {system + " --scale 9", 2},
        {system + " --scale 2x", 2},
        {system + " --scale nan", 2},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(RunZlm("render " + c.arguments), c.status) << c.arguments;
        EXPECT_NE(Stderr().find("zlm render"), std::string::npos) << c.arguments;
    }
    // No OpenGL at all (EGL finds no vendor library): a clear message, status 1.
    EXPECT_EQ(RunZlm("render " + system + " -o /dev/null", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json "), 1);
    EXPECT_NE(Stderr().find("no OpenGL"), std::string::npos) << Stderr();
}

// --scale draws as a monitor of that scale shows it: the status text, in the
// picture's bottom-left, about that many times taller; --size unchanged.
TEST_F(ZlmRender, ScaleDrawsTheStatusTextThatManyTimesTaller)
{
    const auto textRows = [this](const std::string& scale) {
        const std::string png = TempFile("scaled.png");
        EXPECT_EQ(RunZlm("render " + system + " --size 400x200 -o " + png + " --status 'Local File' " + scale), 0)
            << Stderr();
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
        EXPECT_TRUE(Read(png, width, height, pixels));
        EXPECT_EQ(width, 400);
        EXPECT_EQ(height, 200);
        int top = height, bottom = -1;
        for (int y = 100; y < height; ++y)
            for (int x = 0; x < 120; ++x) {
                const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                if (p[0] > 128 && p[1] > 128 && p[2] > 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        return bottom - top + 1;
    };
    const int one = textRows("");
    EXPECT_GE(one, 22);
    EXPECT_EQ(textRows("--scale 1"), one);
    EXPECT_NEAR(textRows("--scale 2"), 2 * one, 4);
    EXPECT_NEAR(textRows("--scale 1.5"), 1.5 * one, 4);
}
