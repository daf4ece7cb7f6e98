// The web build's fixed-function vertex stage against Mesa's OpenGL: the
// same state set in both, the same vertices sent as points, and Mesa's
// transformed and lit vertices read back through feedback mode must be what
// the stage computes (window position to a thousandth of a pixel, colour to
// a thousandth of a level).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/web/fixed_function.h"
#include "tests/render/headless_gl.h"

namespace {

// One setting applied alike to Mesa and to the stage.
struct SBoth {
    // Both are stored calls, run only in the test body: the cases are built before there is a
    // context for OpenGL calls to act on.
    std::function<void()> gl;
    std::function<void(CFixedFunction&)> stage;
};

SBoth Enable(GLenum capability)
{
    return {[=] { glEnable(capability); }, [=](CFixedFunction& s) { s.SetEnabled(capability, true); }};
}
// The lambdas capture by copy, so each holds its own vector and data() still points at live values
// after this function returns. The vector must hold as many floats as OpenGL reads for the name:
// four for a position, three for a spot direction, one for a cutoff.
SBoth Light(GLenum light, GLenum name, std::vector<float> v)
{
    return {[=] { glLightfv(light, name, v.data()); }, [=](CFixedFunction& s) { s.Light(light, name, v.data()); }};
}
SBoth Material(GLenum face, GLenum name, std::vector<float> v)
{
    return {[=] { glMaterialfv(face, name, v.data()); },
            [=](CFixedFunction& s) { s.Material(face, name, v.data()); }};
}
SBoth LightModel(GLenum name, std::vector<float> v)
{
    return {[=] { glLightModelfv(name, v.data()); }, [=](CFixedFunction& s) { s.LightModel(name, v.data()); }};
}
// Cases list this before Enable(GL_COLOR_MATERIAL). Enabling copies the current colour into
// whatever the mode then names, by default ambient and diffuse, so the other order would also
// overwrite the ambient material in a case that wants only diffuse to follow.
SBoth ColorMaterial(GLenum face, GLenum mode)
{
    return {[=] { glColorMaterial(face, mode); }, [=](CFixedFunction& s) { s.ColorMaterial(face, mode); }};
}
// Selects the modelview matrix on both sides first, so a transform lands there whatever matrix
// mode was current.
SBoth Modelview(std::function<void()> gl, std::function<void(CFixedFunction&)> stage)
{
    return {[=] {
                glMatrixMode(GL_MODELVIEW);
                gl();
            },
            [=](CFixedFunction& s) {
                s.MatrixMode(GL_MODELVIEW);
                stage(s);
            }};
}
SBoth Turned(float degrees, float x, float y, float z)
{
    return Modelview([=] { glRotatef(degrees, x, y, z); }, [=](CFixedFunction& s) { s.Rotate(degrees, x, y, z); });
}
SBoth Moved(float x, float y, float z)
{
    return Modelview([=] { glTranslatef(x, y, z); }, [=](CFixedFunction& s) { s.Translate(x, y, z); });
}
SBoth Scaled(float x, float y, float z)
{
    return Modelview([=] { glScalef(x, y, z); }, [=](CFixedFunction& s) { s.Scale(x, y, z); });
}

struct SStageCase {
    const char* name;
    std::vector<SBoth> settings;
};

// The order within a case matters, because OpenGL transforms a light's position by the modelview
// matrix current when it is set. The headlight is placed before Moved and stays at the eye; the
// spot light at (0, 3, 0.5) comes after a move of -6 in z and ends at (0, 3, -5.5) in eye space.
std::vector<SStageCase> Cases()
{
    const GLenum F = GL_FRONT_AND_BACK;
    return {
        {"unlit colours", {Moved(0.3f, -0.2f, -6.0f), Turned(35.0f, 1.0f, 2.0f, 0.5f)}},
        {"a directional light, default material",
         {Enable(GL_LIGHTING), Enable(GL_LIGHT0), Enable(GL_NORMALIZE), Moved(0.0f, 0.0f, -6.0f),
          Scaled(1.5f, 0.7f, 2.0f), Turned(-20.0f, 0.0f, 1.0f, 0.0f)}},
        {"a lamp with attenuation, local viewer, specular, colour material",
         {Moved(0.0f, 0.0f, -5.0f), Light(GL_LIGHT3, GL_POSITION, {1.0f, 2.0f, 1.0f, 1.0f}),
          Light(GL_LIGHT3, GL_DIFFUSE, {0.9f, 0.8f, 0.6f, 1.0f}), Light(GL_LIGHT3, GL_SPECULAR, {1, 1, 1, 1}),
          Light(GL_LIGHT3, GL_AMBIENT, {0.1f, 0.05f, 0.0f, 1.0f}),
          Light(GL_LIGHT3, GL_LINEAR_ATTENUATION, {0.2f}), Light(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, {0.05f}),
          LightModel(GL_LIGHT_MODEL_LOCAL_VIEWER, {1.0f}), LightModel(GL_LIGHT_MODEL_AMBIENT, {0.1f, 0.1f, 0.2f, 1}),
          Material(F, GL_SPECULAR, {0.7f, 0.7f, 0.7f, 1.0f}), Material(F, GL_SHININESS, {10.0f}),
          Material(F, GL_EMISSION, {0.05f, 0.0f, 0.1f, 1.0f}), ColorMaterial(F, GL_DIFFUSE),
          Enable(GL_COLOR_MATERIAL), Enable(GL_LIGHTING), Enable(GL_LIGHT3), Enable(GL_NORMALIZE),
          Turned(50.0f, 1.0f, 0.0f, 1.0f)}},
        {"a spot light beside a headlight, ambient and diffuse from the colour",
         {Light(GL_LIGHT5, GL_POSITION, {0.0f, 0.0f, 0.0f, 1.0f}), Light(GL_LIGHT5, GL_DIFFUSE, {0.5f, 0.5f, 0.5f, 1}),
          Moved(0.0f, 0.0f, -6.0f), Light(GL_LIGHT1, GL_POSITION, {0.0f, 3.0f, 0.5f, 1.0f}),
          Light(GL_LIGHT1, GL_SPOT_DIRECTION, {0.0f, -1.0f, 0.0f}), Light(GL_LIGHT1, GL_SPOT_CUTOFF, {40.0f}),
          Light(GL_LIGHT1, GL_SPOT_EXPONENT, {6.0f}), Light(GL_LIGHT1, GL_DIFFUSE, {1.0f, 0.3f, 0.3f, 1.0f}),
          ColorMaterial(F, GL_AMBIENT_AND_DIFFUSE), Enable(GL_COLOR_MATERIAL), Enable(GL_LIGHTING),
          Enable(GL_LIGHT1), Enable(GL_LIGHT5), Enable(GL_NORMALIZE), Scaled(0.8f, 0.8f, 0.8f)}},
        {"rescaled normals under a uniform scale",
         {Enable(GL_LIGHTING), Enable(GL_LIGHT0), Enable(GL_RESCALE_NORMAL), Moved(0.0f, 0.0f, -6.0f),
          Scaled(0.25f, 0.25f, 0.25f), Material(F, GL_DIFFUSE, {0.3f, 0.9f, 0.5f, 0.6f})}},
    };
}

class FixedFunctionStage : public testing::TestWithParam<SStageCase> {};

TEST_P(FixedFunctionStage, TransformsAndLightsEachVertexAsMesaDoes)
{
    const SStageCase& c = GetParam();
    // A new context and a new stage for each case, so both start from default state and nothing
    // set by an earlier case carries over.
    CHeadlessGl gl(320, 200);
    ASSERT_TRUE(gl.Ok());
    CFixedFunction stage;
    glViewport(0, 0, 320, 200);
    stage.Viewport(0, 0, 320, 200);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The frustum is 1.6 wide by 1.0 high, the same shape as the 320 by 200 viewport.
    glFrustum(-0.8, 0.8, -0.5, 0.5, 1.0, 20.0);
    stage.MatrixMode(GL_PROJECTION);
    stage.LoadIdentity();
    stage.Frustum(-0.8, 0.8, -0.5, 0.5, 1.0, 20.0);
    // The settings multiply onto this matrix, so it has to be the identity on both sides before
    // they run.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    stage.MatrixMode(GL_MODELVIEW);
    stage.LoadIdentity();
    for (const SBoth& s : c.settings) {
        s.gl();
        s.stage(stage);
    }

    // Vertices that the stage puts well inside the view volume, so that
    // Mesa clips none of them away.
    std::mt19937 random(17);
    // The fixed seed repeats the same vertices from run to run, so a failure can be reproduced.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), level(0.0f, 1.0f);
    struct SVertex {
        float p[3], n[3], c[4];
        SStageVertex expected;
    };
    std::vector<SVertex> vertices;
    // Draws until 300 vertices are accepted, so a new case must leave part of the 3-unit cube
    // around its origin in view, or the loop never ends.
    while (vertices.size() < 300) {
        SVertex v{{unit(random) * 1.5f, unit(random) * 1.5f, unit(random) * 1.5f},
                  {unit(random), unit(random), unit(random)},
                  {level(random), level(random), level(random), level(random)},
                  {}};
        // Colour and normal are current state that the vertex picks up, so they are set before
        // Process, as they are before glVertex below.
        stage.Color(v.c[0], v.c[1], v.c[2], v.c[3]);
        stage.Normal(v.n[0], v.n[1], v.n[2]);
        v.expected = stage.Process(v.p[0], v.p[1], v.p[2]);
        const auto& k = v.expected.clip;
        // With w = 5 a vertex passes while x, y and z stay within 4.5 of zero. A point behind the
        // eye has a negative w and fails every comparison.
        if (std::fabs(k[0]) < 0.9f * k[3] && std::fabs(k[1]) < 0.9f * k[3] && std::fabs(k[2]) < 0.9f * k[3])
            vertices.push_back(v);
    }
    EXPECT_EQ(stage.TakeError(), static_cast<GLenum>(GL_NO_ERROR));

    // GL_3D_COLOR writes eight floats per point: a token, x, y, z and four colour components. That
    // makes 2,400 for 300 points, with 16 to spare.
    std::vector<GLfloat> feedback(vertices.size() * 8 + 16);
    // OpenGL requires the buffer to be given before feedback mode is entered.
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glBegin(GL_POINTS);
    for (const SVertex& v : vertices) {
        glColor4fv(v.c);
        glNormal3fv(v.n);
        glVertex3fv(v.p);
    }
    glEnd();
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow. A clipped point writes nothing, so an exact count shows that record i belongs to
    // vertex i.
    const GLint values = glRenderMode(GL_RENDER);
    ASSERT_EQ(values, static_cast<GLint>(vertices.size() * 8)) << c.name;
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    double worstPosition = 0.0, worstColour = 0.0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const GLfloat* f = &feedback[i * 8];
        ASSERT_EQ(f[0], static_cast<GLfloat>(GL_POINT_TOKEN));
        const SStageVertex& e = vertices[i].expected;
        // Window depth runs only from 0 to 1, so its error is multiplied by 200 to share the pixel
        // limit: 0.001 there allows a depth error of 0.000005.
        worstPosition = std::max({worstPosition, double(std::fabs(f[1] - e.x)), double(std::fabs(f[2] - e.y)),
                                  200.0 * std::fabs(f[3] - e.z)});
        // Colours are compared on a scale of 0 to 1 and turned into levels of 255 only for the
        // report and the limit.
        worstColour = std::max({worstColour, double(std::fabs(f[4] - e.front.r)), double(std::fabs(f[5] - e.front.g)),
                                double(std::fabs(f[6] - e.front.b)), double(std::fabs(f[7] - e.front.a))});
    }
    std::printf("%s: worst position %.2e px, worst colour %.2e levels\n", c.name, worstPosition,
                worstColour * 255.0);
    EXPECT_LT(worstPosition, 1e-3) << c.name;
    EXPECT_LT(worstColour * 255.0, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedFunctionStage, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SStageCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "unlit colours" becomes "unlit_colours". Names must still differ
                             // after the replacement.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
