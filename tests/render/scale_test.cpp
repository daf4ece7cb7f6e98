// A monitor's scale, measured in the picture: at 1.5 and 2 the status text
// is that many times taller (real glyphs of that size) and a trail, a point
// body and the stars that many times wider than at 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/gl_material.h"
#include "tests/render/scene_fixture.h"

namespace {

// Rows and columns of a rectangle (OpenGL's window coordinates) holding
// pixels whose channels are all above `bright` and near one another.
struct SExtent {
    int Rows = 0, Columns = 0, Lit = 0;
    int Bottom = -1;  // the lowest lit row
};

SExtent Measure(const CHeadlessGl& gl, int x0, int y0, int x1, int y1, int bright = 128)
{
    int top = -1, bottom = -1, left = -1, right = -1;
    SExtent e;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const SPixel p = gl.Pixel(x, y);
            if (p.r > bright && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8) {
                ++e.Lit;
                top = std::max(top, y);
                bottom = bottom < 0 ? y : std::min(bottom, y);
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
    if (top >= 0) {
        e.Rows = top - bottom + 1;
        e.Columns = right - left + 1;
        e.Bottom = bottom;
    }
    return e;
}

struct SScaled {
    SExtent Text;     // the two status lines
    int TrailWidth;   // rows of a horizontal trail at one column
    int PointWidth;   // columns of a point body
};

// One frame at the scale: the status lines, a solid white trail along x of
// TrailSize 2 above the middle, and a point body of size 3 below it.
SScaled DrawAt(double scale)
{
    CSceneFixture scene(480, 320);  // at scale 2 the lines reach about 330 pixels right and 60 up
    SDrawingSettings& drawing = scene.Document.DrawingSettings;
    scene.Document.ViewControls.ViewPosition = {0.0, -20.0, 0.0};
    drawing.TrailType = 0;
    drawing.TrailFade = false;
    drawing.TrailLength = 100;
    drawing.TrailSize = 2.0;
    drawing.RadiiScalingFactor = 3.0;
    drawing.LightingAmbient = 1.0;  // the point body as bright as the trail
    CPlanet trail;  // radius 0: only the trail shows
    trail.Color = SMaterial(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i <= 60; ++i) trail.SetPosition({-6.0 + 0.2 * i, 0.0, 2.0});
    scene.Document.Planets.Add(trail);
    CPlanet point;
    point.DrawAsPoint = true;
    point.Color = SMaterial(1.0f, 1.0f, 1.0f, 1.0f);
    point.SetPosition({0.0, 0.0, -3.0});
    scene.Document.Planets.Add(point);
    scene.Renderer->SetPixelScale(scale);
    scene.Render("Local File: sun.zlm");

    SScaled s;
    s.Text = Measure(scene.Gl, 0, 0, 480, 90);
    int px = 0, py = 0;
    const CVector3D eye(0.0, -20.0, 0.0);
    EXPECT_TRUE(scene.Predict(eye, {}, {-3.0, 0.0, 2.0}, px, py));
    s.TrailWidth = Measure(scene.Gl, px, py - 12, px + 1, py + 12, 60).Rows;
    EXPECT_TRUE(scene.Predict(eye, {}, {0.0, 0.0, -3.0}, px, py));
    s.PointWidth = Measure(scene.Gl, px - 12, py, px + 12, py + 1, 60).Columns;
    return s;
}

TEST(PixelScale, TextTrailsAndPointsGrowWithTheScale)
{
    const SScaled one = DrawAt(1.0);
    // Two lines 20 pixels apart, with descenders: about 30 rows.
    ASSERT_GE(one.Text.Rows, 22);
    ASSERT_LE(one.Text.Rows, 40);
    EXPECT_NEAR(one.Text.Bottom, 10, 4);  // the lower baseline 10 pixels up
    EXPECT_EQ(one.TrailWidth, 2);
    EXPECT_NEAR(one.PointWidth, 3, 1.5);
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const SScaled s = DrawAt(scale);
        EXPECT_NEAR(s.Text.Rows, one.Text.Rows * scale, 3.0) << one.Text.Rows;
        EXPECT_NEAR(s.Text.Columns, one.Text.Columns * scale, 0.08 * one.Text.Columns * scale) << one.Text.Columns;
        EXPECT_NEAR(s.Text.Bottom, 10 * scale, 4);
        EXPECT_NEAR(s.TrailWidth, 2 * scale, 1.0);
        EXPECT_NEAR(s.PointWidth, 3 * scale, 1.5);
    }
}

// The fonts are real glyphs made at the scaled height, not the 12- and
// 36-pixel ones stretched; each scale's are made once.
TEST(PixelScale, FontsAreMadeAtTheScaledHeight)
{
    CSceneFixture scene;
    std::vector<int> asked;
    const GlyphRasteriser system = MakeSystemGlyphRasteriser();
    scene.Renderer->Environment.SetGlyphRasteriser([&](int height, SGlyphSet& out) {
        asked.push_back(height);
        return system(height, out);
    });
    scene.Document.EnvironmentSettings.AxesLabelsDisplay = true;
    for (const double scale : {1.0, 1.5, 2.0, 1.0, 2.0, 1.25}) {
        scene.Renderer->SetPixelScale(scale);
        scene.Render("status");
    }
    EXPECT_EQ(asked, (std::vector<int>{12, 36, 18, 54, 24, 72, 15, 45}));
}

TEST(PixelScale, StarsAreLargerAndTheScaleIsBounded)
{
    const auto starPixels = [](double scale) {
        CSceneFixture scene(320, 240);
        scene.Document.EnvironmentSettings.StarsDisplay = true;
        scene.Renderer->SetPixelScale(scale);
        scene.Render("");
        return scene.Gl.CountDiffering(0, 60, 320, 240, {0, 0, 0, 255}, 40);
    };
    // The same field (seeded by the second) at three scales: the lit area
    // of round points grows with the square of their size.
    const int one = starPixels(1.0), two = starPixels(2.0);
    EXPECT_GT(two, 2.5 * one) << one << " " << two;

    CSceneFixture scene;
    for (const auto& [asked, held] : {std::pair{0.1, 0.5}, {100.0, 8.0}, {std::nan(""), 1.0}, {1.25, 1.25}}) {
        scene.Renderer->SetPixelScale(asked);
        EXPECT_EQ(scene.Renderer->GetPixelScale(), held) << asked;
        EXPECT_EQ(scene.Renderer->Environment.GetPixelScale(), held) << asked;
    }
    // At the largest scale the fonts are made at 96 and 288 pixels.
    scene.Renderer->SetPixelScale(1000.0);
    scene.Render("bounded");
    const SExtent text = Measure(scene.Gl, 0, 0, 320, 240);
    EXPECT_GT(text.Rows, 100);
}

}  // namespace
