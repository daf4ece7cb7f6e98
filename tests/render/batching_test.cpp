// The renderer draws otherwise than the plain OpenGL and GLU calls: trails
// and point bodies together from vertex arrays, unit shapes from display
// lists, curve trails from the strips GLU's tessellator hands back. Each way
// is held here against an oracle that makes the plain calls (a glBegin and a
// glMaterial per vertex, GLU at every size, OpenGL's evaluators), and must
// give the same pixels.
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
#include "render/frame_context.h"
#include "render/gl_material.h"
#include "render/knot_vector.h"
#include "render/pixel_size.h"
#include "render/planet_pass.h"
#include "render/trails.h"
#include "render/vectors.h"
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

// The shape cache and scratch arena of one pass, as the scene renderer keeps
// them (its lists belong to the test's context).
struct SPassState {
    CShapeCache Shapes;
    SScratchArena Scratch;
    SFrameContext Context{Shapes, Scratch};
};

// The oracle of a line or point trail: one glBegin, the walk's vertices in
// double precision, and with fade the material applied again before each.
void DrawTrailWithPlainCalls(const CPlanet& planet, const SDrawingSettings& drawing,
                             const CReferenceFrameHelper& frames)
{
    if (planet.PositionHistory.IsEmpty()) return;
    SMaterial material = planet.Color;
    ApplyMaterial(material);
    const bool line = drawing.TrailType == 0;
    glPushAttrib(line ? GL_LINE_BIT : GL_POINT_BIT);
    if (line)
        glLineWidth(BoundedPixelSize(drawing.TrailSize));
    else
        glPointSize(BoundedPixelSize(drawing.TrailSize));
    glBegin(line ? GL_LINE_STRIP : GL_POINTS);
    WalkTrail(planet, drawing.TrailNumPointsToSkip, drawing.TrailLength, drawing.TrailStationary,
              [&](std::int64_t i, std::int64_t t) {
                  if (drawing.TrailFade) {
                      material.SetAlpha(static_cast<float>(1.0 - static_cast<double>(t) / drawing.TrailLength));
                      ApplyMaterial(material);
                  }
                  CVector3D q = planet.PositionHistory[static_cast<std::size_t>(i)] * drawing.EffectiveScale;
                  frames.ApplyToPoint(TrailFrameIndex(planet, frames, i), q);
                  glVertex3d(q.x, q.y, q.z);
              });
    glEnd();
    glPopAttrib();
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

    SPassState pass;
    const auto plain = Draw(gl, [&] {
        for (int i = 0; i < static_cast<int>(planets.GetSize()); ++i) {
            if (i == c.ridden || planets[i].Locked) continue;
            DrawTrailWithPlainCalls(planets[i], drawing, frames);
        }
    });
    const auto oneByOne = Draw(gl, [&] {
        for (int i = 0; i < static_cast<int>(planets.GetSize()); ++i) {
            if (i == c.ridden || planets[i].Locked) continue;
            DrawPlanetTrail(planets[i], drawing, frames, pass.Context);
        }
    });
    const auto together = Draw(gl, [&] { DrawPlanetTrails(planets, c.ridden, drawing, frames, pass.Context); });
    EXPECT_GT(LitPixels(plain), 400) << "the trails must show for the comparison to mean anything";
    EXPECT_EQ(PixelsMovedMoreThan(plain, oneByOne, 0), 0) << "one by one from arrays";
    EXPECT_EQ(PixelsMovedMoreThan(plain, together, 0), 0) << "together";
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
    SPassState pass;
    const auto oneByOne = Draw(gl, [&] {
        for (const CPlanet& planet : planets) DrawTrailWithPlainCalls(planet, drawing, frames);
    });
    const auto together = Draw(gl, [&] { DrawPlanetTrails(planets, -1, drawing, frames, pass.Context); });
    EXPECT_GT(LitPixels(oneByOne), 2000);
    EXPECT_EQ(PixelsMovedMoreThan(oneByOne, together, 0), 0);
    EXPECT_EQ(pass.Context.Counts.TrailDraws, 2u) << "two groups of about 65,536 vertices";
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
    SPassState pass;

    const auto oneByOne = Draw(gl, [&] {
        glPushAttrib(GL_LIGHTING_BIT);
        SetUpLights(planets, drawing, frames);
        const float a = static_cast<float>(drawing.LightingAmbient);
        const GLfloat ambient[4] = {a, a, a, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (const CPlanet& planet : planets)
            if (!planet.LightSource) DrawBody(planet, drawing, frames, false, pass.Context);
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
            if (planet.LightSource) DrawBody(planet, drawing, frames, false, pass.Context);
        glPopAttrib();
    });
    const auto together =
        Draw(gl, [&] { DrawPlanetArray(planets, drawing, view, {0.0, -12.0, 6.0}, frames, pass.Context); });
    EXPECT_GT(LitPixels(oneByOne), 200);
    EXPECT_EQ(PixelsMovedMoreThan(oneByOne, together, 0), 0);

    CTestParticleSet particles;
    for (const CPlanet& planet : planets) particles.Add(planet);
    const auto particlesOneByOne = Draw(gl, [&] {
        for (const CPlanet& planet : particles) DrawBody(planet, drawing, frames, false, pass.Context);
    });
    const auto particlesTogether =
        Draw(gl, [&] { DrawTestParticleSet(particles, drawing, {0.0, -12.0, 6.0}, frames, pass.Context); });
    EXPECT_GT(LitPixels(particlesOneByOne), 200);
    EXPECT_EQ(PixelsMovedMoreThan(particlesOneByOne, particlesTogether, 0), 0);
}

// The oracle of a curve trail: GLU sets a map and draws a mesh of OpenGL's
// evaluators for every span.
void DrawCurveTrailThroughEvaluators(const CVector3DArray& points, const CColorArray& colours, bool fade)
{
    const std::size_t n = points.GetSize();
    if (n < 4 || (fade && colours.GetSize() != n)) return;
    std::vector<GLfloat> net(3 * n), tints(fade ? 4 * n : 0), knots(n + 4);
    for (std::size_t k = 0; k < n; ++k) {
        net[3 * k] = static_cast<GLfloat>(points[k].x);
        net[3 * k + 1] = static_cast<GLfloat>(points[k].y);
        net[3 * k + 2] = static_cast<GLfloat>(points[k].z);
        if (fade) {
            tints[4 * k] = static_cast<GLfloat>(colours[k].red);
            tints[4 * k + 1] = static_cast<GLfloat>(colours[k].green);
            tints[4 * k + 2] = static_cast<GLfloat>(colours[k].blue);
            tints[4 * k + 3] = static_cast<GLfloat>(colours[k].alpha);
        }
    }
    MakeKnotVector(static_cast<int>(n) + 4, knots.data());
    glPushAttrib(GL_ENABLE_BIT);
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PATH_LENGTH);
    gluNurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 25.0f);
    gluBeginCurve(nurbs);
    const GLint k = static_cast<GLint>(knots.size());
    gluNurbsCurve(nurbs, k, knots.data(), 3, net.data(), 4, GL_MAP1_VERTEX_3);
    if (fade) gluNurbsCurve(nurbs, k, knots.data(), 4, tints.data(), 4, GL_MAP1_COLOR_4);
    gluEndCurve(nurbs);
    gluDeleteNurbsRenderer(nurbs);
    glPopAttrib();
}

// The oracle of a sphere with rings: GLU at the sphere's own size.
void DrawSphereWithPlainCalls(double r, int slices, int stacks, GLenum style, bool rings)
{
    GLUquadric* q = gluNewQuadric();
    gluQuadricDrawStyle(q, style);
    gluSphere(q, r, slices, stacks);
    constexpr double RingRadii[5][2] = {{1.5, 1.6}, {1.65, 2.2}, {2.25, 2.4}, {2.45, 2.6}, {2.7, 3.2}};
    for (int k = 0; rings && k < 5; ++k) gluDisk(q, r * RingRadii[k][0], r * RingRadii[k][1], 35, 10);
    gluDeleteQuadric(q);
}

}  // namespace

// Spheres, rings and arrows from the display lists of unit shapes under a
// scaled matrix draw what GLU draws at each size: filled and in wireframe,
// of several sizes and resolutions, and at sizes a scale cannot give.
TEST(ShapesFromLists, LookAsGluDrawsThem)
{
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    struct SShape {
        double r;
        int slices, stacks;
        bool rings;
    } shapes[] = {{0.4, 3, 2, false}, {0.8, 12, 11, true}, {1.3, 28, 27, false}, {2.2, 53, 52, true}, {0.9, 20, 19, false}};
    for (const GLenum style : {GLenum(GLU_FILL), GLenum(GLU_LINE)}) {
        SPassState pass;
        const auto drawAll = [&](bool lists) {
            return Draw(gl, [&] {
                glEnable(GL_NORMALIZE);
                glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
                ApplyMaterial(Green);
                int k = 0;
                for (const SShape& shape : shapes) {
                    glPushMatrix();
                    glTranslated(-4.0 + 2.0 * k, 0.5 * k, 0.3 * k - 0.6);
                    glRotated(25.0 * k, 1.0, 0.3, 0.0);
                    if (lists) {
                        EXPECT_TRUE(ScaleForUnitShapes(shape.r));
                        pass.Shapes.DrawUnitSphere(shape.slices, shape.stacks, style);
                        constexpr double RingRadii[5][2] = {
                            {1.5, 1.6}, {1.65, 2.2}, {2.25, 2.4}, {2.45, 2.6}, {2.7, 3.2}};
                        for (int ring = 0; shape.rings && ring < 5; ++ring)
                            pass.Shapes.DrawDisk(ring, RingRadii[ring][0], RingRadii[ring][1], 35, 10, style);
                    } else {
                        DrawSphereWithPlainCalls(shape.r, shape.slices, shape.stacks, style, shape.rings);
                    }
                    glPopMatrix();
                    ++k;
                }
                // An arrow, scaled as the planet pass scales it.
                glPushMatrix();
                glTranslated(0.0, 0.0, 2.0);
                glScaled(3.0, 3.0, 3.0);
                if (lists) {
                    DrawArrow(style == GLU_LINE, pass.Shapes);
                } else {
                    GLUquadric* q = gluNewQuadric();
                    gluQuadricDrawStyle(q, style);
                    IssueArrow(q);
                    gluDeleteQuadric(q);
                }
                glPopMatrix();
                glDisable(GL_NORMALIZE);
            });
        };
        const auto plain = drawAll(false);
        const auto listed = drawAll(true);
        const auto again = drawAll(true);  // now every shape comes from its list
        EXPECT_GT(pass.Shapes.GetListCount(), 6u);
        EXPECT_GT(LitPixels(plain), 3000) << style;
        // Scaling a unit shape rounds a vertex differently from GLU's own
        // multiplication: an edge pixel here and there (seen: 9 of some
        // 9,000 lit pixels in wireframe, none filled).
        const int lit = LitPixels(plain);
        EXPECT_LE(PixelsMovedMoreThan(plain, listed, 24), lit / 500) << "style " << style << ", " << lit << " lit";
        EXPECT_LE(PixelsMovedMoreThan(plain, again, 24), lit / 500) << "style " << style;
        EXPECT_EQ(PixelsMovedMoreThan(listed, again, 0), 0) << "a list draws what its making drew";
    }
}

// A sphere of no size, or of negative size, is not drawn: GLU draws nothing
// for a negative radius and nothing visible for zero.
TEST(ShapesFromLists, SpheresOfNoSizeDrawNothingAsGluDoes)
{
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    SMaterial glowing = Red;  // glowing, so that a sphere shows whichever way its normals point
    glowing.emission = {0.6f, 0.3f, 0.2f, 1.0f};
    for (const double r : {-1.5, 0.0, 1.5}) {
        const auto plain = Draw(gl, [&] {
            ApplyMaterial(glowing);
            DrawSphereWithPlainCalls(r, 20, 19, GLU_FILL, true);
        });
        glPushMatrix();
        const bool scaled = ScaleForUnitShapes(r);
        glPopMatrix();
        EXPECT_EQ(scaled, r > 0.0) << r;
        EXPECT_EQ(LitPixels(plain) > 500, r > 0.0) << r;
    }
    EXPECT_FALSE(ScaleForUnitShapes(std::nan("")));
    EXPECT_FALSE(ScaleForUnitShapes(HUGE_VAL));
}

// GLU tessellates a curve trail and its spans go to OpenGL as arrays; the
// picture is the one OpenGL's evaluators draw, but for rounding in a few
// pixels (GLU and OpenGL evaluate the spans' polynomials each their own way,
// so the points differ in their last bits).
TEST(CurveTrailDrawnFromArrays, LooksAsTheEvaluatorsDrawIt)
{
    CHeadlessGl gl(Width, Height);
    ASSERT_TRUE(gl.Ok());
    SScratchArena scratch;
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
                        DrawCurveTrail(points, colours, fade, scratch.Curve);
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
