// Field functions, field lines and the contour search of the field pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/field_visualizer.h"

namespace {

// Holds the inputs of a CFieldVisualizer and builds one on request. Tests set up the planets first
// and make a new visualizer after changing them. No OpenGL context is needed, as only the
// computations are called.
class FieldGeometryTest : public ::testing::Test {
protected:
    void AddPlanet(CVector3D position)
    {
        CPlanet planet;
        planet.Position = position;
        planet.Mass = 1000.0;  // mass plays no part in the field pictures
        planets.Add(planet);
    }
    // The budget counts terms, one for each planet in each field evaluation, and not evaluations
    // or lines.
    CFieldVisualizer Visualizer(std::uint64_t budget = CFieldVisualizer::MaxTermsPerFrame)
    {
        return CFieldVisualizer(planets, drawing, environment, budget);
    }

    CPlanetArray planets;
    SDrawingSettings drawing;
    SEnvironmentSettings environment;
};

void ExpectVectorNear(const CVector3D& a, const CVector3D& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(FieldGeometryTest, FieldFunctionsOfUnitInverseSquareSources)
{
    AddPlanet(CVector3D(0, 0, 0));
    AddPlanet(CVector3D(0, 4, 0));
    const CFieldVisualizer field = Visualizer();
    const CVector3D x(2, 0, 0);
    const double d2 = std::sqrt(20.0);
    // Each planet adds its offset divided by the distance cubed, which is a strength of 1/d². The
    // first is 2 away and gives (0.25, 0, 0); the second has offset (2, -4, 0) and distance √20,
    // about 4.47.
    const CVector3D expected = CVector3D(2, 0, 0) * (1 / 8.0) + CVector3D(2, -4, 0) * (1 / (d2 * d2 * d2));
    ExpectVectorNear(field.RepulsionField(x, false), expected, 1e-15);
    ExpectVectorNear(field.AttractionField(x, false), -expected, 1e-15);
    CVector3D unit = expected;
    unit.Normalize();
    ExpectVectorNear(field.RepulsionField(x, true), unit, 1e-15);
    ExpectVectorNear(field.AttractionField(x, true), -unit, 1e-15);
    // The potential sums 1/d and not 1/d²: 1/2 plus 1/√20, about 0.724.
    EXPECT_DOUBLE_EQ(field.Potential(x), 0.5 + 1 / d2);
}

TEST_F(FieldGeometryTest, PlanetAtThePointIsLeftOut)
{
    AddPlanet(CVector3D(1, 1, 1));
    AddPlanet(CVector3D(1, 1, 3));
    const CFieldVisualizer field = Visualizer();
    // Only the planet 2 units up the z axis counts, pushing down with 1/2² = 0.25. The one at the
    // point itself would mean dividing by zero.
    ExpectVectorNear(field.RepulsionField(CVector3D(1, 1, 1), false), CVector3D(0, 0, -0.25), 1e-15);
    EXPECT_DOUBLE_EQ(field.Potential(CVector3D(1, 1, 1)), 0.5);
    // Midway the fields cancel: normalising gives zero, not NaN.
    EXPECT_EQ(field.AttractionField(CVector3D(1, 1, 2), true), CVector3D());
    EXPECT_EQ(CFieldVisualizer::FieldStrengthPointSize(field.RepulsionField(CVector3D(1, 1, 2), false)), 0.0f);
}

TEST_F(FieldGeometryTest, NoPlanetsGiveNoField)
{
    const CFieldVisualizer field = Visualizer();
    // Normalising is asked for here, so an empty sum must also come back as zero and not NaN.
    EXPECT_EQ(field.RepulsionField(CVector3D(1, 2, 3), true), CVector3D());
    EXPECT_EQ(field.Potential(CVector3D(1, 2, 3)), 0.0);
    EXPECT_EQ(CFieldVisualizer::FieldStrengthPointSize(field.RepulsionField(CVector3D(), false)), 0.0f);
}

TEST(FieldStrength, PointSizeIsTenTimesTheStrengthInSinglePrecision)
{
    // The vector has length 0.5, so the size is 5.
    EXPECT_EQ(CFieldVisualizer::FieldStrengthPointSize(CVector3D(0.3, 0.4, 0)), 5.0f);
    // The strength is narrowed to float, multiplied in double and narrowed again. The comparison
    // is exact, so the order of these conversions matters.
    EXPECT_EQ(CFieldVisualizer::FieldStrengthPointSize(CVector3D(0, 0, 1.0 / 3.0)),
              static_cast<float>(static_cast<float>(1.0 / 3.0) * 10.0));
}

TEST(FieldLineLook, AlphaFadesFromOneToZeroOverSeventySevenVertices)
{
    EXPECT_EQ(CFieldVisualizer::FieldLineAlpha(0), 1.0f);
    EXPECT_EQ(CFieldVisualizer::FieldLineAlpha(1), 1.0f);
    // From vertex 1 on, alpha is 1 - (k - 1)/75: full at 1, 74/75 at 2 and zero at 76. Vertex 0 is
    // full as well.
    EXPECT_EQ(CFieldVisualizer::FieldLineAlpha(2), static_cast<float>(1.0 - 1.0 / 75.0));
    EXPECT_EQ(CFieldVisualizer::FieldLineAlpha(76), 0.0f);
}

TEST(ContourLevels, ExactlyFiveFromPointEightDown)
{
    const std::vector<double> levels = CFieldVisualizer::ContourLevels();
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[0], 0.8);
    // Only the last level gets a tolerance, as it need not come out as exactly 0.2 in binary.
    EXPECT_NEAR(levels[4], 0.2, 1e-12);
}

TEST_F(FieldGeometryTest, SinglePlanetLinesAreStraightAndSeventySevenVerticesLong)
{
    AddPlanet(CVector3D(1, -2, 0.5));
    const CFieldVisualizer field = Visualizer();
    const CVector3D directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<CVector3D> vertices;
    for (const CVector3D& u : directions) {
        // The return value is the index of the planet the line ends at, or -1 when it runs its
        // full length without reaching one.
        EXPECT_EQ(field.ComputeFieldLine(0, u, vertices), -1);
        ASSERT_EQ(vertices.size(), 77u);
        // Vertex 0 is the planet's centre and each step adds 0.25: vertex 4 is one unit out,
        // vertex 76 is 19 units out.
        for (std::size_t k = 0; k < vertices.size(); ++k)
            ExpectVectorNear(vertices[k], planets[0].Position + (0.25 * k) * u, 1e-12);
    }
}

TEST_F(FieldGeometryTest, FieldLineEndsExactlyAtTheCentreOfThePlanetItReaches)
{
    AddPlanet(CVector3D(0, 0, 0));
    AddPlanet(CVector3D(3.1, 0.05, 0));
    AddPlanet(CVector3D(-20, 7, 1));
    const CFieldVisualizer field = Visualizer();
    std::vector<CVector3D> vertices;
    EXPECT_EQ(field.ComputeFieldLine(0, CVector3D(1, 0, 0), vertices), 1);
    ASSERT_GE(vertices.size(), 3u);
    EXPECT_LT(vertices.size(), 77u);
    EXPECT_EQ(vertices.back(), planets[1].Position);  // exactly, not nearly
    // The vertex before the last is the one that came within 0.15 of the centre; the centre itself
    // is then added as the closing vertex.
    EXPECT_LT((vertices[vertices.size() - 2] - planets[1].Position).Length(), 0.15);
    // A line that starts inside a neighbour's reach ends there at once.
    planets[2].Position = CVector3D(0.3, 0, 0);
    const CFieldVisualizer crowded = Visualizer();
    EXPECT_EQ(crowded.ComputeFieldLine(0, CVector3D(1, 0, 0), vertices), 2);
    // The first step lands at 0.25, only 0.05 from the planet at 0.3, so the line is the start,
    // that vertex and the planet's centre.
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[2], planets[2].Position);
}

TEST_F(FieldGeometryTest, ContourStartOfASinglePlanetIsAboveItAndOnlyMatchesItsOwnLevel)
{
    AddPlanet(CVector3D(2, 3, 0));
    const CFieldVisualizer field = Visualizer();
    // Level 1 at height 1: r = 1 - 1 = 0, the point straight above has
    // potential 1 already.
    CVector3D p = field.FindContourStart(1.0, 0, 1.0);
    EXPECT_EQ(p, CVector3D(2, 3, 1));
    EXPECT_TRUE(field.RefineToLevel(p, 1.0));
    // Level 0.8: the in-plane gradient is zero there, so the search cannot move.
    p = field.FindContourStart(0.8, 0, 1.0);
    EXPECT_EQ(p, CVector3D(2, 3, 1));
    // The potential there is 1, which misses the level by 0.2. A failed search returns false, and
    // its point must not be used as the start of a contour.
    EXPECT_FALSE(field.RefineToLevel(p, 0.8));
    EXPECT_EQ(p, CVector3D(2, 3, 1));
}

// A potential level and the height z of the horizontal plane in which its contour is sought.
struct SContourCase {
    double level;
    double z;
};

class ContourSearchTest : public FieldGeometryTest, public ::testing::WithParamInterface<SContourCase> {};

// Follows the order used for drawing a contour: find a start, refine it to the level, then trace
// from the refined point. All three steps must stay in the plane z = c.z.
TEST_P(ContourSearchTest, ConvergesToTheLevelAndTracesAClosedContour)
{
    AddPlanet(CVector3D(-2, 0, 0));
    AddPlanet(CVector3D(2, 0.5, 0));
    const CFieldVisualizer field = Visualizer();
    const SContourCase& c = GetParam();
    CVector3D p = field.FindContourStart(c.level, 0, c.z);
    EXPECT_EQ(p.z, c.z);
    // A lone planet's 1/d² strength equals the level at distance sqrt(1/level). For level 0.5 at
    // height 1 that is 1.41, so the start moves sideways; for level 0.65 at height -2 it is 1.24,
    // so the start stays at the planet's x.
    if (std::sqrt(1 / c.level) > std::fabs(c.z))
        EXPECT_LT(p.x, -2.0) << "the start moves away from the other planet";
    else
        EXPECT_EQ(p.x, -2.0) << "too far above or below to move";
    ASSERT_TRUE(field.RefineToLevel(p, c.level));
    EXPECT_NEAR(field.Potential(p), c.level, 0.01);
    EXPECT_EQ(p.z, c.z);

    std::vector<CVector3D> contour;
    field.ComputeContour(p, contour);
    ASSERT_GT(contour.size(), 10u);
    // At most the start, 501 steps and one closing vertex.
    ASSERT_LE(contour.size(), 503u);
    EXPECT_EQ(contour.front(), p);
    // Compared exactly, so the closing vertex has to be the start point itself and not one
    // computed near it.
    EXPECT_EQ(contour.back(), p) << "a contour that goes round closes on its start";
    for (const CVector3D& q : contour) {
        EXPECT_EQ(q.z, c.z);
        // Tracing in finite steps may drift from the level, here by up to a tenth of it: 0.08 for
        // level 0.8.
        EXPECT_NEAR(field.Potential(q), c.level, 0.1 * c.level);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ContourSearchTest,
                         ::testing::Values(SContourCase{0.8, 0}, SContourCase{0.65, 0}, SContourCase{0.5, 1},
                                           SContourCase{0.35, -1}, SContourCase{0.65, -2}));

TEST_F(FieldGeometryTest, SearchThatFallsShortInFortyIterationsFails)
{
    AddPlanet(CVector3D(-2, 0, 0));
    AddPlanet(CVector3D(2, 0.5, 0));
    const CFieldVisualizer field = Visualizer();
    // Far out the gradient is weak, and steps of |V - level| close in slowly.
    CVector3D p = field.FindContourStart(0.2, 0, 0.0);
    const double before = field.Potential(p);
    EXPECT_FALSE(field.RefineToLevel(p, 0.2));
    const double after = field.Potential(p);
    // The search did move the right way, down towards 0.2, but is still more than the accepted
    // 0.01 above it when the iterations run out.
    EXPECT_LT(after, before);
    EXPECT_GT(after - 0.2, 0.01);
}

TEST_F(FieldGeometryTest, ContourWithoutAFieldStopsAfterFiveHundredOneSteps)
{
    const CFieldVisualizer field = Visualizer();
    std::vector<CVector3D> contour;
    field.ComputeContour(CVector3D(1, 1, 0), contour);
    // With no planets the field is zero and nothing ends the trace early: the start plus 501
    // steps, and no closing vertex.
    EXPECT_EQ(contour.size(), 502u);
}

// PlanTraces is not called here, so the traces keep their full step count and it is the budget
// that cuts them off.
TEST_F(FieldGeometryTest, TracingStopsWhenTheFrameBudgetIsSpent)
{
    for (int i = 0; i < 100; ++i) AddPlanet(CVector3D(10 * i, 0, 0));
    std::vector<CVector3D> vertices;
    // The default budget never cuts a picture of a hundred planets short.
    const CFieldVisualizer roomy = Visualizer();
    // The planets lie along +x from the origin, so a line towards -x meets none of them and can
    // run its full length.
    EXPECT_EQ(roomy.ComputeFieldLine(0, CVector3D(-1, 0, 0), vertices), -1);
    EXPECT_EQ(vertices.size(), 77u);

    // A budget of 20 evaluations: the line stops after 20 steps, and the
    // spent terms never pass the budget by more than one evaluation.
    const CFieldVisualizer tight = Visualizer(20 * 100);
    tight.ComputeFieldLine(0, CVector3D(-1, 0, 0), vertices);
    // One evaluation costs 100 terms, so 2000 terms pay for 20. The centre and the first vertex,
    // which follows the given direction, need none: 2 + 20 = 22.
    EXPECT_EQ(vertices.size(), 22u);
    EXPECT_EQ(tight.TermsLeft(), 0u);
    EXPECT_FALSE(tight.HasBudget());
    tight.ComputeFieldLine(1, CVector3D(0, 0, 1), vertices);
    // With nothing left, a line is still its two free vertices, the search reports failure and a
    // contour is its start alone. Callers get short output, not an error.
    EXPECT_EQ(vertices.size(), 2u);
    CVector3D p(0, 0, 5);
    EXPECT_FALSE(tight.RefineToLevel(p, 0.5));
    tight.ComputeContour(p, vertices);
    EXPECT_EQ(vertices.size(), 1u);
}

// Past the frame's terms, every planet's field lines and contours are still
// traced, each in fewer, longer steps over the same length, and all of them
// together stay within the terms.
TEST_F(FieldGeometryTest, EveryPlanetIsTracedCoarserWhenTheTermsAreShort)
{
    for (int i = 0; i < 80; ++i) AddPlanet(CVector3D(10 * i, 0, 0));
    CFieldVisualizer roomy = Visualizer();  // 80 planets: everything as asked
    // PlanTraces sets the step counts and lengths from the number of planets and the terms
    // available, so it has to run before they are read or used.
    roomy.PlanTraces();
    EXPECT_EQ(roomy.LineSteps(), CFieldVisualizer::FieldLineMaxSteps);
    EXPECT_EQ(roomy.LineStep(), CFieldVisualizer::FieldLineStep);
    EXPECT_EQ(roomy.ContourSteps(), CFieldVisualizer::ContourMaxSteps);
    EXPECT_EQ(roomy.ContourStepLength(), CFieldVisualizer::ContourStep);
    for (int i = 80; i < 100; ++i) AddPlanet(CVector3D(10 * i, 0, 0));
    CFieldVisualizer hundred = Visualizer();  // 100: the contours need more than the frame's terms
    hundred.PlanTraces();
    // At this size the lines still fit at full resolution; only the contours are made coarser.
    EXPECT_EQ(hundred.LineSteps(), CFieldVisualizer::FieldLineMaxSteps);
    EXPECT_LT(hundred.ContourSteps(), CFieldVisualizer::ContourMaxSteps);

    // Lines: room for 10 evaluated steps a line.
    CFieldVisualizer lines = Visualizer(6 * 100 * 100 * 10 + 1);
    lines.PlanTraces();
    // Ten evaluated steps plus the first one, which needs no evaluation.
    EXPECT_EQ(lines.LineSteps(), 11);
    // Fewer steps must not shorten the line: 11 steps of about 1.73 still cover the 19 units of 76
    // steps of 0.25.
    EXPECT_NEAR(lines.LineSteps() * lines.LineStep(),
                CFieldVisualizer::FieldLineMaxSteps * CFieldVisualizer::FieldLineStep, 1e-12);
    std::vector<CVector3D> vertices;
    const CVector3D directions[] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    for (std::size_t planet = 0; planet < 100; ++planet) {
        for (const CVector3D& u : directions) {
            const std::ptrdiff_t hit = lines.ComputeFieldLine(planet, u, vertices);
            // A line that reaches another planet ends early, so only the ones that miss are held
            // to the full 12 vertices.
            if (hit < 0) ASSERT_EQ(vertices.size(), 12u) << "planet " << planet;
        }
    }
    EXPECT_TRUE(lines.HasBudget()) << "the terms never ran dry";

    // Contours: 7 heights x 5 levels of every planet.
    const std::uint64_t contourTerms = 7 * 5 * 100 * (81 * 100 + 2 * 100 * 20);
    CFieldVisualizer contours = Visualizer(contourTerms + 1);
    contours.PlanTraces();
    EXPECT_EQ(contours.ContourSteps(), 20);
    EXPECT_NEAR(contours.ContourSteps() * contours.ContourStepLength(),
                CFieldVisualizer::ContourMaxSteps * CFieldVisualizer::ContourStep, 1e-12);
    for (int z = -3; z <= 3; ++z) {
        for (std::size_t planet = 0; planet < 100; ++planet) {
            for (const double level : CFieldVisualizer::ContourLevels()) {
                CVector3D p = contours.FindContourStart(level, planet, z);
                // A point that fails to reach its level is not traced, so such a contour spends
                // only its search terms.
                if (contours.RefineToLevel(p, level)) contours.ComputeContour(p, vertices);
                // Checked after every contour, so a budget that runs dry is reported with the
                // height and planet where it happened.
                ASSERT_TRUE(contours.HasBudget()) << "height " << z << ", planet " << planet;
            }
        }
    }
}

}  // namespace
