// Every gallery system, on a wide (16:9) and a square-ish (4:3) screen, keeps
// its bodies in the picture for the whole of a showing (the saver's default of
// 5000 frames) and spreads over a fair share of the picture within its first
// second. Measured with the renderer's own projection and camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/gallery/framing.h"

namespace {

constexpr int FramesPerShowing = 5000;
constexpr double Margin = 0.02;  // bodies keep clear of the very edge

struct SScreen {
    const char* Name;
    int Width;
    int Height;
};
constexpr SScreen Screens[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}};

// What each system promises, on both screens. LeastInView: the share of its
// bodies that is in the picture at every frame (1: all of them, always).
// FirstSecond: the share of the picture's width or height (whichever is
// more) that its bodies spread over within the first second. Showing: the
// same over the whole showing. Where a plane or a field lattice is what a
// system is about, its bodies may spread less: the plane or lattice fills
// the picture around them.
struct SPromise {
    const char* System;
    double LeastInView;
    double FirstSecond;
    double Showing;
};

// clang-format off
const SPromise Promises[] = {
    {"arrows",           1.0,   0.37, 0.6},
    {"billiards",        1.0,   0.5,  0.55},
    {"binary-star",      1.0,   0.35, 0.6},
    {"circumbinary",     1.0,   0.32, 0.55},
    {"cluster-merge",    1.0,   0.4,  0.5},
    // Riding the comet and looking ahead: the sun and the giant come into
    // view and pass behind.
    {"comet-ride",       0.0,   0.3,  0.85},
    {"double-double",    1.0,   0.4,  0.6},
    {"equipotentials",   1.0,   0.3,  0.45},
    {"field-directions", 1.0,   0.17, 0.35},  // the lattice fills the picture
    {"field-lines",      1.0,   0.4,  0.4},
    {"field-strengths",  1.0,   0.33, 0.48},
    {"figure-eight",     1.0,   0.55, 0.6},
    // Standing on the sun: at least one of the eight worlds is always in view.
    // Stars flung out into tidal tails leave the picture, as tails do.
    {"galaxies",         0.35,  0.3,  0.9},
    {"from-the-sun",     0.125, 0.55, 0.85},
    {"inner-planets",    1.0,   0.37, 0.6},
    // Following the planet: it and its moons are always in view, close
    // together; the sun comes round into the picture once an orbit.
    {"moon-watch",       0.75,  0.15, 0.95},
    {"negative-pair",    1.0,   0.5,  0.5},
    {"pinched-grid",     1.0,   0.2,  0.6},   // the grids fill the picture
    {"pythagorean-triple", 1.0, 0.6, 0.75},
    {"rosettes",         1.0,   0.35, 0.62},
    {"rubber-sheet",     1.0,   0.4,  0.76},
    {"shepherd-moons",   1.0,   0.5,  0.55},
    {"spline-sheet",     1.0,   0.26, 0.29},  // the sheet fills the picture
    {"trojans",          1.0,   0.56, 0.56},
};
// clang-format on

std::string SystemPath(const std::string& name) { return std::string(ZELMORA_SOURCE_DIR) + "/systems/" + name + ".zlm"; }

class GalleryFraming : public testing::TestWithParam<SPromise> {};

TEST_P(GalleryFraming, BodiesStayInViewAndFillThePicture)
{
    const SPromise& promise = GetParam();
    for (const SScreen& screen : Screens) {
        const SFramingFigures f =
            MeasureFraming(SystemPath(promise.System), screen.Width, screen.Height, FramesPerShowing, Margin);
        ASSERT_TRUE(f.Error.empty()) << f.Error;
        ASSERT_EQ(f.Frames, FramesPerShowing);
        std::cout << promise.System << " " << screen.Name << ": least in view " << f.LeastInView << " (frame "
                  << f.WorstFrame << "), first second " << f.FirstSecondWidth << " x " << f.FirstSecondHeight
                  << ", showing " << f.ShowingWidth << " x " << f.ShowingHeight << "\n";
        EXPECT_GE(f.LeastInView, promise.LeastInView)
            << promise.System << " on " << screen.Name << " loses bodies from the picture at frame " << f.WorstFrame;
        EXPECT_GE(std::max(f.FirstSecondWidth, f.FirstSecondHeight), promise.FirstSecond)
            << promise.System << " on " << screen.Name << " is small in its first second";
        EXPECT_GE(std::max(f.ShowingWidth, f.ShowingHeight), promise.Showing)
            << promise.System << " on " << screen.Name << " is small over its showing";
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, GalleryFraming, testing::ValuesIn(Promises),
                         [](const testing::TestParamInfo<SPromise>& info) {
                             std::string name = info.param.System;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A new system joins the table above, so that its framing is held to a promise.
TEST(GalleryFramingTable, NamesEveryGallerySystem)
{
    std::vector<std::string> named;
    for (const SPromise& promise : Promises) named.emplace_back(promise.System);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZELMORA_SOURCE_DIR) + "/systems")) {
        if (entry.path().extension() != ".zlm") continue;
        const std::string stem = entry.path().stem().string();
        EXPECT_NE(std::find(named.begin(), named.end(), stem), named.end()) << stem << " has no framing promise";
    }
}

// The measure itself, on systems written here: the eye at (0, -20, 0) looks
// at the origin with a 60-degree field, so at y = 0 the picture's half-height
// is 20 tan 30 (about 11.5) and its half-width 16/9 of that (about 20.5).
std::string WriteFixture(const std::string& name, const std::string& planets)
{
    const std::string path = testing::TempDir() + "gallery_framing_" + name + ".zlm";
    std::ofstream out(path);
    out << "Simulation Settings\n\tG\t0\n\tCollisionType\t2\n\n"
           "View Controls\n\tViewPosition\t0,-20,0\n\n"
        << planets;
    return path;
}

TEST(GalleryFramingMeasure, TellsInsideFromOutside)
{
    struct SCase {
        const char* Name;
        const char* Planets;
        double LeastInView;
        double Width;   // over the showing
        double Height;
    };
    const SCase cases[] = {
        // Two bodies at rest at x = -10 and 10: half the width, no height.
        {"pair", "Planet\n\tPosition\t-10,0,0\n\nPlanet\n\tPosition\t10,0,0\n\n", 1.0, 10.0 / 20.53, 0.0},
        // One of two bodies beyond the right edge.
        {"outside", "Planet\n\tPosition\t0,0,0\n\nPlanet\n\tPosition\t30,0,0\n\n", 0.5, 0.0, 0.0},
        // One body behind the eye is not in the picture.
        {"behind", "Planet\n\tPosition\t0,-40,0\n\nPlanet\n\tPosition\t0,0,5\n\n", 0.5, 0.0, 0.0},
        // A body that drifts out of the top after a while.
        {"drifting", "Planet\n\tPosition\t0,0,0\n\tVelocity\t0,0,1\n\n", 0.0, 0.0, 0.49},
    };
    for (const SCase& c : cases) {
        const std::string path = WriteFixture(c.Name, c.Planets);
        const SFramingFigures f = MeasureFraming(path, 1280, 720, 2000, Margin);
        std::remove(path.c_str());
        ASSERT_TRUE(f.Error.empty()) << f.Error;
        EXPECT_NEAR(f.LeastInView, c.LeastInView, 1e-9) << c.Name;
        EXPECT_NEAR(f.ShowingWidth, c.Width, 0.02) << c.Name;
        EXPECT_NEAR(f.ShowingHeight, c.Height, 0.02) << c.Name;
    }
}

}  // namespace
