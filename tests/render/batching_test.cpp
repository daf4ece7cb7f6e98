// Bodies and trails drawn together give exactly the pixels of drawing them
// one by one: the same order, materials, sizes and fades. Curve trails drawn
// from arrays look as OpenGL's evaluators draw them.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/reference_frame.h"
#include "model/planet_array.h"
#include "model/settings.h"
#include "render/draw_cache.h"
#include "render/gl_material.h"
#include "render/planet_pass.h"
#include "render/trails.h"
#include "tests/render/headless_gl.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 240;

const SMaterial Red(1.0f, 0.2f, 0.2f, 1.0f);
const SMaterial Green(0.2f, 1.0f, 0.3f, 1.0f);
const SMaterial HalfBlue(0.3f, 0.4f, 1.0f, 0.5f);

// The renderer's state for the planet pass: blending, smooth lines and
// points, depth, one white light.
void BeginFrame()
{
    glViewport(0, 0, Width, Height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(Width) / Height, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, -12.0, 6.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LIGHTING);
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat position[4] = {0.0f, -10.0f, 10.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    // Points have no normal of their own: they take the current one, which
    // the spheres of an earlier frame leave behind.
    glNormal3f(0.0f, 0.0f, 1.0f);
}

std::vector<std::uint8_t> Draw(CHeadlessGl& gl, const std::function<void()>& draw)
{
    BeginFrame();
    draw();
    glFinish();
    gl.Read();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return gl.Pixels();
}

int LitPixels(const std::vector<std::uint8_t>& pixels)
{
    int lit = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] > 20 || pixels[i + 1] > 20 || pixels[i + 2] > 20) ++lit;
    return lit;
}

// Pixels where some colour channel differs between two frames by more than
// `levels`.
int PixelsMovedMoreThan(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int levels)
{
    int moved = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
        if (worst > levels) ++moved;
    }
    return moved;
}

// Planets whose trails cross one another, so that the order of drawing shows
// where they blend: runs of one material, a material that comes back after
// another, a locked planet and one with no history inside a run.
CPlanetArray CrossingPlanets()
{
    const SMaterial looks[] = {Red, Red, Red, Green, HalfBlue, HalfBlue, Red, Green, Green};
    CPlanetArray planets;
    int k = 0;
    for (const SMaterial& look : looks) {
        CPlanet planet;
        planet.Color = look;
        const double tilt = 0.7 * k;
        for (int i = 0; i < 80; ++i) {
            const double a = 0.05 * i + tilt;
            planet.SetPosition({(2.0 + 0.3 * k) * std::cos(a), 1.5 * std::sin(2.0 * a) - 0.2 * k,
                                (1.0 + 0.1 * k) * std::sin(a)});
        }
        planet.DrawAsPoint = true;
        planet.Radius = 0.1;
        planets.Add(planet);
        ++k;
    }
    planets[2].Locked = true;  // a locked planet in the middle of a run
    planets[5].PositionHistory.RemoveAll();  // and one with no trail yet
    planets[5].Position = {0.5, 0.5, 0.5};
    return planets;
}

struct SBatchCase {
    const char* name;
    int trailType;
    bool fade;
    int skip;
    double trailSize;
    int ridden;  // -1: no planet is ridden
};

void PrintTo(const SBatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrailsDrawnTogether : public testing::TestWithParam<SBatchCase> {};

TEST_P(TrailsDrawnTogether, LookAsDrawnOneByOne)
{
    const SBatchCase& c = GetParam();
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    const CPlanetArray planets = CrossingPlanets();
    SDrawingSettings drawing;
    drawing.TrailType = c.trailType;
    drawing.TrailFade = c.fade;
    drawing.TrailLength = 70;
    drawing.TrailNumPointsToSkip = c.skip;
    drawing.TrailSize = c.trailSize;
    const CReferenceFrameHelper frames;

    for (bool withCache : {true, false}) {
        CDrawCache cache;
        CDrawCache* shapes = withCache ? &cache : nullptr;
        const auto oneByOne = Draw(gl, [&] {
            for (int i = 0; i < static_cast<int>(planets.GetSize()); ++i) {
                if (i == c.ridden || planets[i].Locked) continue;
                DrawPlanetTrail(planets[i], drawing, frames, shapes);
            }
        });
        const auto together = Draw(gl, [&] { DrawPlanetTrails(planets, c.ridden, drawing, frames, shapes); });
        EXPECT_GT(LitPixels(oneByOne), 400) << "the trails must show for the comparison to mean anything";
        EXPECT_EQ(PixelsMovedMoreThan(oneByOne, together, 0), 0) << (withCache ? "with" : "without") << " a cache";
        cache.Clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrailsDrawnTogether,
    testing::Values(SBatchCase{"LinesFading", 0, true, 0, 1.0, -1}, SBatchCase{"LinesSolidWide", 0, false, 0, 3.0, -1},
                    SBatchCase{"LinesThinnedRidingOne", 0, true, 2, 2.0, 1},
                    SBatchCase{"PointsFading", 1, true, 1, 3.0, -1}, SBatchCase{"PointsSolid", 2, false, 0, 2.0, 4}),
    [](const testing::TestParamInfo<SBatchCase>& info) { return std::string(info.param.name); });

// Many trails in one material are drawn in groups of bounded size; the
// groups together still give every trail.
TEST(TrailsDrawnTogether, AGroupPastItsBoundLooksAsDrawnOneByOne)
{
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    CPlanetArray planets;
    for (int k = 0; k < 40; ++k) {
        CPlanet planet;
        planet.Color = Green;
        for (int i = 0; i < 3000; ++i) {
            const double a = 0.004 * i + 0.15 * k;
            planet.SetPosition({3.0 * std::cos(a), 0.1 * k - 2.0, 2.0 * std::sin(a)});
        }
        planets.Add(planet);
    }
    SDrawingSettings drawing;
    drawing.TrailType = 0;
    drawing.TrailLength = 2999;  // 40 x 3000 vertices: past one group's 65,536
    const CReferenceFrameHelper frames;
    CDrawCache cache;
    const auto oneByOne = Draw(gl, [&] {
        for (const CPlanet& planet : planets) DrawPlanetTrail(planet, drawing, frames, &cache);
    });
    const auto together = Draw(gl, [&] { DrawPlanetTrails(planets, -1, drawing, frames, &cache); });
    EXPECT_GT(LitPixels(oneByOne), 2000);
    EXPECT_EQ(PixelsMovedMoreThan(oneByOne, together, 0), 0);
    cache.Clear();
}

// Point bodies in one material go to OpenGL in one glBegin; the planet pass
// must still draw each as DrawBody does, in order, among spheres and lamps.
TEST(PointBodiesDrawnTogether, LookAsDrawnOneByOne)
{
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    CPlanetArray planets = CrossingPlanets();
    // Changes of material inside a run of points, in every part of the
    // material: Red, Green, then one with its own specular and emission.
    planets[1].Color = Green;
    SMaterial glowing(0.9f, 0.6f, 0.1f, 1.0f, 0.2f, 0.2f, 0.9f, 1.0f);
    glowing.emission = {0.3f, 0.0f, 0.2f, 1.0f};
    planets[2].Color = glowing;
    planets[3].DrawAsPoint = false;  // a sphere between runs of points
    planets[3].Radius = 0.6;
    planets[6].LightSource = true;   // a lamp, drawn in the second pass
    planets[7].DrawAsPoint = false;
    SDrawingSettings drawing;
    drawing.TrailLength = 0;  // bodies only
    drawing.RadiiScalingFactor = 4.0;
    SViewControls view;
    const CReferenceFrameHelper frames;
    CDrawCache cache;

    const auto oneByOne = Draw(gl, [&] {
        glPushAttrib(GL_LIGHTING_BIT);
        SetUpLights(planets, drawing, frames);
        const float a = static_cast<float>(drawing.LightingAmbient);
        const GLfloat ambient[4] = {a, a, a, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (const CPlanet& planet : planets)
            if (!planet.LightSource) DrawBody(planet, drawing, frames, false, nullptr, &cache);
        glPopAttrib();
        glPushAttrib(GL_LIGHTING_BIT);
        static const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        static const GLfloat headlight[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        const GLfloat eye[4] = {0.0f, -12.0f, 6.0f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glLightfv(GL_LIGHT5, GL_DIFFUSE, headlight);
        glLightfv(GL_LIGHT5, GL_POSITION, eye);
        glEnable(GL_LIGHT5);
        for (const CPlanet& planet : planets)
            if (planet.LightSource) DrawBody(planet, drawing, frames, false, nullptr, &cache);
        glPopAttrib();
    });
    const auto together =
        Draw(gl, [&] { DrawPlanetArray(planets, drawing, view, {0.0, -12.0, 6.0}, frames, false, &cache); });
    EXPECT_GT(LitPixels(oneByOne), 200);
    EXPECT_EQ(PixelsMovedMoreThan(oneByOne, together, 0), 0);

    CTestParticleSet particles;
    for (const CPlanet& planet : planets) particles.Add(planet);
    const auto particlesOneByOne = Draw(gl, [&] {
        for (const CPlanet& planet : particles) DrawBody(planet, drawing, frames, false, nullptr, &cache);
    });
    const auto particlesTogether =
        Draw(gl, [&] { DrawTestParticleSet(particles, drawing, {0.0, -12.0, 6.0}, frames, false, &cache); });
    EXPECT_GT(LitPixels(particlesOneByOne), 200);
    EXPECT_EQ(PixelsMovedMoreThan(particlesOneByOne, particlesTogether, 0), 0);
    cache.Clear();
}

}  // namespace

// GLU tessellates a curve trail and its spans go to OpenGL as arrays; the
// picture is the one OpenGL's evaluators draw, but for rounding in a few
// pixels (GLU and OpenGL evaluate the spans' polynomials each their own way,
// so the points differ in their last bits).
TEST(CurveTrailDrawnFromArrays, LooksAsTheEvaluatorsDrawIt)
{
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    for (bool fade : {true, false}) {
        for (double width : {1.0, 3.0}) {
            CVector3DArray points;
            CColorArray colours;
            for (int i = 0; i < 300; ++i) {
                const double a = 0.05 * i;
                points.Add({(1.0 + 0.01 * i) * std::cos(a), 1.5 * std::sin(1.7 * a), (1.0 + 0.01 * i) * std::sin(a)});
                colours.Add(CColor(1.0, 1.0, 1.0, 1.0 - i / 300.0));
            }
            const auto draw = [&](bool evaluators) {
                return Draw(gl, [&] {
                    ApplyMaterial(HalfBlue);
                    glLineWidth(static_cast<GLfloat>(width));
                    if (evaluators)
                        DrawCurveTrailThroughEvaluators(points, colours, fade);
                    else
                        DrawCurveTrail(points, colours, fade);
                });
            };
            const auto before = draw(true);
            const auto after = draw(false);
            EXPECT_GT(LitPixels(before), 800);
            // Seen: up to 38 of 2,709 pixels moved, all but one by at most two
            // levels, and none by more than the reference frames allow (24).
            const int lit = LitPixels(before);
            EXPECT_LE(PixelsMovedMoreThan(before, after, 0), lit / 50) << fade << " " << width;
            EXPECT_LE(PixelsMovedMoreThan(before, after, 2), 2) << fade << " " << width;
            EXPECT_EQ(PixelsMovedMoreThan(before, after, 24), 0) << fade << " " << width;
        }
    }
}
