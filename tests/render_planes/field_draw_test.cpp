// The field pictures drawn through Mesa.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/field_visualizer.h"
#include "tests/render_planes/planes_gl.h"

namespace {

class FieldDrawTest : public ::testing::Test {
protected:
    FieldDrawTest() : frame(400, 20) {}  // 10 pixels per unit

    void AddPlanet(CVector3D position, const SMaterial& colour = GreenMaterial)
    {
        CPlanet planet;
        planet.Position = position;
        planet.Color = colour;
        planets.Add(planet);
    }
    // Draws the kind seen from above and reads the frame back.
    void Draw(int kind)
    {
        environment.FieldVisualizationType = kind;
        frame.Begin(0, 0, 50, 0, 1, 0);
        CFieldVisualizer(planets, drawing, environment).DrawFieldVisualization();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << "kind " << kind;
        frame.Read();
    }
    int Count(bool (*match)(const SPixel&)) const
    {
        int count = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) count += match(frame.Pixel(x, y));
        return count;
    }
    static bool IsBlue(const SPixel& p) { return p.b > 40 && p.r < 20 && p.g < 20; }
    static bool IsRed(const SPixel& p) { return p.r > 40 && p.g < 20 && p.b < 20; }
    static bool IsLit(const SPixel& p) { return CPlanesFrame::IsLit(p); }

    CPlanesFrame frame;
    CPlanetArray planets;
    SDrawingSettings drawing;
    SEnvironmentSettings environment;
};

TEST_F(FieldDrawTest, WithoutPlanetsDirectionsAreZeroSegmentsAndStrengthsDrawNothing)
{
    ASSERT_TRUE(frame.Ok());
    for (int kind : {0, 1, 2, 4, 5}) {
        Draw(kind);
        EXPECT_EQ(Count(IsLit), 0) << "kind " << kind;
    }
    Draw(3);  // 1331 segments of zero length, and no OpenGL error
    EXPECT_LT(Count(IsLit), 200);
}

TEST_F(FieldDrawTest, SinglePlanetLinesRunStraightAlongTheAxesAndFade)
{
    ASSERT_TRUE(frame.Ok());
    AddPlanet(CVector3D(0, 0, 0));
    Draw(1);
    for (const auto& [u, v] : {std::pair{3.0, 0.0}, {-3.0, 0.0}, {0.0, 3.0}, {0.0, -3.0}})
        EXPECT_TRUE(frame.IsLitNear(u, v)) << u << "," << v;
    EXPECT_FALSE(frame.IsLitNear(3, 3));
    // Alpha falls along the line: bright near the planet, faint at 18 units.
    int near = 0, far = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        near = std::max(near, frame.Pixel(frame.ToPixel(2.0), frame.ToPixel(0.0) + dy).b);
        far = std::max(far, frame.Pixel(frame.ToPixel(18.0), frame.ToPixel(0.0) + dy).b);
    }
    EXPECT_GT(near, 150);
    EXPECT_LT(far, near / 4);
}

// The alphas OpenGL receives along each field line: the lit colour of every
// vertex, read back through feedback mode, one list per line strip.
std::vector<std::vector<float>> FieldLineAlphas(CFieldVisualizer& field)
{
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    field.DrawFieldLines();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GT(used, 0) << "feedback mode gave nothing";
    std::vector<std::vector<float>> lines;
    // Each line comes as a token and two vertices of x, y, z and r, g, b, a;
    // a line that does not start where the one before it ended starts a
    // new strip (Mesa marks no strip's start with a reset token).
    const GLfloat* previousEnd = nullptr;
    for (GLint i = 0; i + 15 <= used; i += 15) {
        const GLfloat* line = buffer.data() + i;
        const auto token = static_cast<GLint>(line[0]);
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const GLfloat* start = line + 1;
        const GLfloat* end = line + 8;
        if (previousEnd == nullptr || !std::equal(start, start + 3, previousEnd)) lines.push_back({start[6]});
        lines.back().push_back(end[6]);
        previousEnd = end;
    }
    return lines;
}

// A field line fades with the distance it has run, from alpha 1 at the
// planet to 0 at its end: traced in full steps, and traced in fewer, longer
// steps when the frame's terms are short.
TEST_F(FieldDrawTest, FieldLinesFadeToNothingByTheirEndHoweverFinelyTraced)
{
    ASSERT_TRUE(frame.Ok());
    AddPlanet(CVector3D(0, 0, 0));  // alone: six straight lines of full length
    for (const std::uint64_t terms : {CFieldVisualizer::MaxTermsPerFrame, std::uint64_t{6 * 10 + 1}}) {
        CFieldVisualizer field(planets, drawing, environment, terms);
        field.PlanTraces();
        const int steps = field.LineSteps();
        frame.Begin(0, 0, 50, 0, 1, 0);
        const std::vector<std::vector<float>> lines = FieldLineAlphas(field);
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        ASSERT_EQ(lines.size(), 6u) << steps << " steps";
        for (const std::vector<float>& alphas : lines) {
            ASSERT_EQ(alphas.size(), static_cast<std::size_t>(steps) + 1) << steps << " steps";
            EXPECT_EQ(alphas[0], 1.0f);
            EXPECT_EQ(alphas[1], 1.0f);
            EXPECT_NEAR(alphas.back(), 0.0f, 1e-6) << steps << " steps";
            EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend())) << "alpha never rises along a line";
            // Halfway along the line (9.5 units), half faded, in either trace.
            const std::size_t half = alphas.size() / 2;
            EXPECT_NEAR(alphas[half], 0.5f, 1.0 / steps + 0.02) << steps << " steps";
        }
    }
    CFieldVisualizer coarse(planets, drawing, environment, 6 * 10 + 1);
    coarse.PlanTraces();
    EXPECT_EQ(coarse.LineSteps(), 11) << "the short terms do coarsen the trace";
}

TEST_F(FieldDrawTest, ContoursTakeTheirPlanetsColour)
{
    ASSERT_TRUE(frame.Ok());
    AddPlanet(CVector3D(-2, 0, 0), SMaterial(1, 0, 0, 1));
    AddPlanet(CVector3D(2, 0.5, 0), SMaterial(1, 0, 0, 1));
    Draw(2);
    EXPECT_GT(Count(IsRed), 100);
    EXPECT_EQ(Count(IsBlue), 0);
}

TEST_F(FieldDrawTest, StrengthPointsGrowNearAPlanet)
{
    ASSERT_TRUE(frame.Ok());
    AddPlanet(CVector3D(0.5, 0.5, 0.5));
    Draw(4);
    // The lattice point nearest the planet gets a large point, one far away
    // a tiny or invisible one.
    int nearLit = 0, farLit = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            nearLit += IsBlue(frame.Pixel(frame.ToPixel(1.0) + dx, frame.ToPixel(1.0) + dy));
            farLit += IsBlue(frame.Pixel(frame.ToPixel(-5.0) + dx, frame.ToPixel(-5.0) + dy));
        }
    EXPECT_GT(nearLit, 40);
    EXPECT_LT(farLit, nearLit / 4);
}

}  // namespace
