// The web build's GLU quadrics against Mesa's GLU: the same shape, lit, drawn
// once by gluSphere, gluDisk or gluCylinder and once by ours (sending the
// same kind of immediate-mode calls to the same OpenGL), must cover the same
// pixels in the same colours, but for a few edge pixels where the two
// compute a vertex's last bits differently.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/web/glu_quadrics.h"
#include "tests/render/headless_gl.h"

namespace {

// Passes each call straight on to immediate-mode OpenGL, so our shapes meet the same matrices,
// lighting and rasteriser as Mesa's. It keeps no state of its own and needs a current context.
class CGlSink : public IQuadricSink {
public:
    void Begin(GLenum mode) override { glBegin(mode); }
    void Normal(float x, float y, float z) override { glNormal3f(x, y, z); }
    void Vertex(float x, float y, float z) override { glVertex3f(x, y, z); }
    void End() override { glEnd(); }
};

// One shape in one draw style. Both closures must hold the same dimensions, or the comparison
// means nothing. The style reaches GLU through the quadric's state, but ours as an argument.
struct SQuadricCase {
    std::string name;
    GLenum style;
    std::function<void(GLUquadric*)> glu;
    std::function<bool(IQuadricSink&, GLenum)> ours;
};

std::vector<SQuadricCase> Cases()
{
    std::vector<SQuadricCase> cases;
    // Seven shapes in two styles give 14 cases.
    for (GLenum style : {GLenum(GLU_FILL), GLenum(GLU_LINE)}) {
        const bool fill = style == GLU_FILL;
        auto add = [&](std::string name, std::function<void(GLUquadric*)> glu,
                       std::function<bool(IQuadricSink&, GLenum)> ours) {
            name += fill ? " filled" : " in lines";
            cases.push_back({name, style, glu, ours});
        };
        // The closures run long after this loop has ended, so they capture the counts by value.
        for (auto [slices, stacks] : {std::pair{8, 6}, std::pair{24, 16}, std::pair{40, 40}, std::pair{3, 2}})
            add("sphere " + std::to_string(slices) + "x" + std::to_string(stacks),
                [=](GLUquadric* q) { gluSphere(q, 1.0, slices, stacks); },
                [=](IQuadricSink& s, GLenum st) { return DrawQuadricSphere(s, st, 1.0, slices, stacks); });
        add("disk", [](GLUquadric* q) { gluDisk(q, 0.0, 1.2, 30, 3); },
            [](IQuadricSink& s, GLenum st) { return DrawQuadricDisk(s, st, 0.0, 1.2, 30, 3); });
        add("ring", [](GLUquadric* q) { gluDisk(q, 0.6, 1.3, 48, 2); },
            [](IQuadricSink& s, GLenum st) { return DrawQuadricDisk(s, st, 0.6, 1.3, 48, 2); });
        add("cone", [](GLUquadric* q) { gluCylinder(q, 0.8, 0.2, 1.5, 20, 4); },
                [](IQuadricSink& s, GLenum st) { return DrawQuadricCylinder(s, st, 0.8, 0.2, 1.5, 20, 4); });
    }
    return cases;
}

// Runs before each of the two drawings. Without the colour clear, the first picture would stay and
// hide a shape of ours that drew nothing; without the depth clear, the default depth test would
// reject fragments at equal depth.
void SetUpScene(int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, double(width) / height, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glRotatef(-60.0f, 1.0f, 0.2f, 0.0f);
    const GLfloat position[] = {2.0f, 3.0f, 4.0f, 0.0f};
    // OpenGL transforms a light's position by the modelview matrix current at this call, so the
    // light turns with the shape. The final 0 in the position makes it directional.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat specular[] = {0.6f, 0.6f, 0.6f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 20);
}

class QuadricShapes : public testing::TestWithParam<SQuadricCase> {};

TEST_P(QuadricShapes, CoverWhatMesasGluCovers)
{
    const SQuadricCase& c = GetParam();
    constexpr int W = 240, H = 240;
    CHeadlessGl gl(W, H);
    ASSERT_TRUE(gl.Ok());

    SetUpScene(W, H);
    GLUquadric* q = gluNewQuadric();
    // The quadric holds the style, so it must be set before the shape is drawn.
    gluQuadricDrawStyle(q, c.style);
    c.glu(q);
    gluDeleteQuadric(q);
    gl.Read();
    // The next Read() overwrites the pixels, so the first picture is copied out here, row by row:
    // x = 5, y = 2 lands at 2 * 240 + 5 = 485.
    std::vector<SPixel> expected;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) expected.push_back(gl.Pixel(x, y));

    SetUpScene(W, H);
    CGlSink sink;
    ASSERT_TRUE(c.ours(sink, c.style));
    // OpenGL keeps an error until it is asked for, so this also catches one raised during the GLU
    // drawing.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.Read();

    // The lit count sets the allowance: 2,383 lit pixels allow 2383 / 200 = 11 to differ, while
    // 400 would give 2, which is raised to 3.
    int lit = 0, differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const SPixel e = expected[static_cast<std::size_t>(y) * W + x], a = gl.Pixel(x, y);
            if (e.r + e.g + e.b > 30) ++lit;
            // A pixel counts once however many channels are off, and a change of exactly 24 still
            // passes.
            if (std::abs(e.r - a.r) > 24 || std::abs(e.g - a.g) > 24 || std::abs(e.b - a.b) > 24) ++differing;
        }
    std::printf("%s: %d lit, %d differ by more than 24 levels\n", c.name.c_str(), lit, differing);
    // Two black frames would agree perfectly, so the shape must be seen to cover something.
    EXPECT_GT(lit, 150) << c.name;
    // Edge pixels only: at most half a percent of what is lit (seen: none
    // filled, 6 of 2,383 for a ring in lines).
    EXPECT_LE(differing, std::max(3, lit / 200)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuadricShapes, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SQuadricCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest names take only letters, digits and underscores: "sphere
                             // 8x6 filled" becomes "sphere_8x6_filled".
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The values GLU refuses draw nothing.
TEST(QuadricShapes, RefusedValuesDrawNothing)
{
    // Counts calls instead of drawing, so this test needs no OpenGL context.
    struct SCounter : IQuadricSink {
        int calls = 0;
        void Begin(GLenum) override { ++calls; }
        void Normal(float, float, float) override { ++calls; }
        void Vertex(float, float, float) override { ++calls; }
        void End() override { ++calls; }
    } counter;
    EXPECT_FALSE(DrawQuadricSphere(counter, GLU_FILL, -1.0, 10, 10));
    EXPECT_FALSE(DrawQuadricSphere(counter, GLU_FILL, 1.0, 1, 10));
    EXPECT_FALSE(DrawQuadricSphere(counter, GLU_FILL, 1.0, 10, 0));
    // The inner radius exceeds the outer one.
    EXPECT_FALSE(DrawQuadricDisk(counter, GLU_FILL, 1.0, 0.5, 10, 1));
    EXPECT_FALSE(DrawQuadricCylinder(counter, GLU_FILL, 1.0, 1.0, -1.0, 10, 1));
    EXPECT_FALSE(DrawQuadricCylinder(counter, GLU_POINT, 1.0, 1.0, 1.0, 10, 1));  // not drawn here
    // One total covers all six refusals, and its being zero means the count below is the huge
    // sphere's alone.
    EXPECT_EQ(counter.calls, 0);
    // A huge count is capped as GLU caps it: the work stays bounded.
    EXPECT_TRUE(DrawQuadricSphere(counter, GLU_FILL, 1.0, 1 << 30, 1 << 30));
    EXPECT_LE(counter.calls, 4 * (MaxQuadricSlices + 1) * (MaxQuadricSlices + 1) + 16);
}

}  // namespace
