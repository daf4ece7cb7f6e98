// `zlm render --frames N --every K`: a looping animated PNG whose frames are
// exactly the stills `zlm render --steps` draws at the same moments, reduced
// to the animation's palette.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/apng_writer.h"
#include "platform/image/png_writer.h"
#include "tests/gallery/apng_decode.h"

namespace {

// The tests run the built program as a child process, so what they check is its exit status, its
// messages and the files it leaves.
const std::string Zlm = std::string(ZELMORA_BINARY_DIR) + "/tools/zlm/zlm";

// Within one test the same suffix gives the same path again, which is how RunZlm and Stderr meet
// at one file. A test must be running, as its name is part of the path.
std::string TempFile(const std::string& suffix)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart the same test run at once from other build trees.
    return testing::TempDir() + "zlm_animation_" + test->name() + "_" + std::to_string(getpid()) + "_" + suffix;
}

// Runs zlm through the shell and returns its exit status. Each run starts the stderr file afresh,
// so Stderr tells of the latest run only.
int RunZlm(const std::string& arguments)
{
    const int status = std::system((Zlm + " " + arguments + " 2>" + TempFile("stderr")).c_str());
    // The exit status lies in bits 8 to 15 of what std::system returns on Linux: a program that
    // exits with 2 gives 0x200 here, and the shift brings back 2.
    return (status >> 8) & 0xFF;
}

std::string Stderr()
{
    std::ifstream in(TempFile("stderr"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A lit planet circling a locked sun, 2.5 steps a tick (3 when rounded up).
std::string WriteSystem()
{
    const std::string path = TempFile("orbit.zlm");
    // The stream is closed when the function returns, so the file is complete before zlm is told
    // to read it.
    std::ofstream out(path);
    out << "Simulation Settings\n\tTimestep\t0.05\n\tAnimationSpeed\t2.5\n\n"
           "Drawing Settings\n\tLightingAmbient\t1\n\tTrailLength\t40\n\n"
           "Environment Settings\n\tStarsDisplay\t0\n\tAxesDisplay\t0\n\tAxesLabelsDisplay\t0\n\n"
           "Solar Plane\n\tDisplay\t0\n\n"
           "View Controls\n\tViewPosition\t0,-12,6\n\n"
           "Planet\n\tRadius\t0.8\n\tMass\t5\n\tPosition\t0,0,0\n\tLocked\t1\n\tColor\t255,220,120\n\n"
           "Planet\n\tRadius\t0.5\n\tMass\t0\n\tPosition\t4,0,0\n\tVelocity\t0,1.118,0\n\tColor\t90,160,255\n";
    return path;
}

}  // namespace

TEST(ZlmAnimation, FramesAreTheStillsOfTheSameMomentsAndLoop)
{
    const std::string system = WriteSystem();
    const std::string animation = TempFile("orbit.png");
    ASSERT_EQ(RunZlm("render " + system + " --steps 5 --frames 4 --every 7 --size 160x90 -o " + animation), 0)
        << Stderr();
    SDecoded decoded;
    ASSERT_TRUE(Decode(animation, decoded));
    EXPECT_EQ(decoded.FrameCount, 4u);
    EXPECT_EQ(decoded.Plays, 0u);
    // The loop below indexes frames 0 to 3, so a wrong count has to end the test here.
    ASSERT_EQ(decoded.Frames.size(), 4u);
    for (int delay : decoded.DelaysMs) EXPECT_EQ(delay, 7 * 15);  // seven 15 ms ticks a frame

    for (int k = 0; k < 4; ++k) {
        // Frame k comes 5 + k x 7 ticks x 3 steps into the run.
        const std::string still = TempFile("still.png");
        // The stills are taken after 5, 26, 47 and 68 steps, each a fresh run from the start of
        // the system.
        ASSERT_EQ(RunZlm("render " + system + " --steps " + std::to_string(5 + k * 7 * 3) + " --size 160x90 -o " +
                         still),
                  0)
            << Stderr();
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        std::string error;
        ASSERT_TRUE(ReadPng(still, w, h, rgba, error)) << error;
        std::remove(still.c_str());
        std::vector<std::uint8_t> expected;
        // The still goes through the same palette functions as the animation. Alpha is dropped, as
        // a decoded frame holds three bytes a pixel.
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            std::uint8_t r, g, b;
            ApngPaletteColour(ApngPaletteIndex(rgba[i], rgba[i + 1], rgba[i + 2]), r, g, b);
            expected.insert(expected.end(), {r, g, b});
        }
        EXPECT_EQ(decoded.Frames[k], expected) << "frame " << k;
        // Between two frames lie 21 steps of 0.05, in which a speed of 1.118 covers about 1.17
        // units of the orbit. Equal frames would mean that the run stood still.
        if (k > 0) {
            EXPECT_NE(decoded.Frames[k], decoded.Frames[k - 1]) << "the planet moved between frames";
        }
    }
    std::remove(animation.c_str());
    std::remove(system.c_str());
    std::remove(TempFile("stderr").c_str());
}

TEST(ZlmAnimation, RefusesFrameCountsAndStridesOutOfRange)
{
    const std::string system = WriteSystem();
    // The numbers lie just outside each range, at both ends: 0 and 2001 frames, strides of 0 and
    // 1001 ticks.
    const struct {
        const char* Options;
        const char* Message;
    } cases[] = {
        {"--frames 0", "--frames needs a whole number from 1 to 2000"},
        {"--frames 2001", "--frames needs a whole number from 1 to 2000"},
        {"--frames x", "--frames needs a whole number from 1 to 2000"},
        {"--frames 3 --every 0", "--every needs a whole number of ticks from 1 to 1000"},
        {"--frames 3 --every 1001", "--every needs a whole number of ticks from 1 to 1000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunZlm("render " + system + " " + c.Options + " -o " + TempFile("no.png")), 2) << c.Options;
        EXPECT_NE(Stderr().find(c.Message), std::string::npos) << Stderr();
        // A refusal must come before any output: a stream that cannot open its file is not good(),
        // which here means that no picture was written.
        std::ifstream none(TempFile("no.png"));
        EXPECT_FALSE(none.good()) << c.Options;
    }
    std::remove(system.c_str());
    std::remove(TempFile("stderr").c_str());
}
