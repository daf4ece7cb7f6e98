// The field functions and the tracing geometry of CFieldVisualizer; no
// OpenGL here (the drawing half is render/field_visualizer.cpp).
#include <algorithm>
#include <cmath>

#include "render/field_kernels.h"
#include "render/field_visualizer.h"

namespace {

// A direction divided by a length near zero would blow up, so such a vector becomes exactly zero,
// and a trace that adds it stays where it is. The argument is a copy, so the caller's field keeps
// its length.
CVector3D NormalisedOrZero(CVector3D v)
{
    if (IsNearZero(v.Length())) return CVector3D();
    v.Normalize();
    return v;
}

}  // namespace

// Copies the positions into separate arrays for the kernels. Index i there must go on meaning
// planets[i], because the contour pass reads the colour through the planet array, so planets must
// not be added, removed or moved while this object is in use.
CFieldVisualizer::CFieldVisualizer(const CPlanetArray& planets, const SDrawingSettings& drawing,
                                   const SEnvironmentSettings& environment, std::uint64_t termBudget)
    : m_planets(planets), m_drawing(drawing), m_environment(environment), m_termsLeft(termBudget)
{
    const std::size_t n = planets.GetSize();
    m_x.resize(n);
    m_y.resize(n);
    m_z.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const CVector3D p = planets[i].CurrentPosition();
        m_x[i] = p.x;
        m_y[i] = p.y;
        m_z[i] = p.z;
    }
}

// Takes one evaluation off the budget, which is mutable so that the const field functions can pay.
// With no planets the cost is still 1, and the unsigned count stops at 0 instead of wrapping: 5
// left at a cost of 8 gives 0.
void CFieldVisualizer::Charge() const
{
    const std::uint64_t cost = std::max<std::uint64_t>(1, m_x.size());
    m_termsLeft = m_termsLeft > cost ? m_termsLeft - cost : 0;
}

CVector3D CFieldVisualizer::RepulsionField(const CVector3D& x, bool normalise) const
{
    Charge();
    const SFieldSum sum = SumField(m_x.data(), m_y.data(), m_z.data(), m_x.size(), x.x, x.y, x.z);
    const CVector3D field(sum.x, sum.y, sum.z);
    return normalise ? NormalisedOrZero(field) : field;
}

CVector3D CFieldVisualizer::AttractionField(const CVector3D& x, bool normalise) const
{
    // Every term is the negated repulsion term, so the sums are exact negations.
    const CVector3D field = -RepulsionField(x, false);
    return normalise ? NormalisedOrZero(field) : field;
}

double CFieldVisualizer::Potential(const CVector3D& x) const
{
    Charge();
    return SumFieldAndPotential(m_x.data(), m_y.data(), m_z.data(), m_x.size(), x.x, x.y, x.z).potential;
}

void CFieldVisualizer::AttractionAndPotential(const CVector3D& x, CVector3D& field, double& potential) const
{
    // Counts as two evaluations, the price PlanFieldTraces assumes for each refinement.
    Charge();
    Charge();
    const SFieldSum sum = SumFieldAndPotential(m_x.data(), m_y.data(), m_z.data(), m_x.size(), x.x, x.y, x.z);
    field = -CVector3D(sum.x, sum.y, sum.z);
    potential = sum.potential;
}

CVector3D CFieldVisualizer::FieldLineDirection(const CVector3D& x, std::size_t own, std::ptrdiff_t& hit) const
{
    Charge();
    hit = -1;
    const std::size_t n = m_x.size();
    const SFieldSum sum =
        SumSignedField(m_x.data(), m_y.data(), m_z.data(), n, x.x, x.y, x.z, own, FieldLineHitDistance);
    // The kernel only counts planets within reach. The index is looked up here, in the rare case
    // of a hit, and the lowest index wins, not the nearest planet. The line's own planet counts
    // too, so a line that comes back to it ends there.
    if (sum.within > 0) {
        // The first planet within reach is the one hit.
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = x.x - m_x[i];
            const double dy = x.y - m_y[i];
            const double dz = x.z - m_z[i];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < FieldLineHitDistance) {
                hit = static_cast<std::ptrdiff_t>(i);
                return CVector3D();
            }
        }
    }
    return NormalisedOrZero(CVector3D(sum.x, sum.y, sum.z));
}

std::ptrdiff_t CFieldVisualizer::ComputeFieldLine(std::size_t planet, const CVector3D& direction,
                                                  std::vector<CVector3D>& vertices) const
{
    vertices.clear();
    if (planet >= m_x.size()) return -1;
    CVector3D p(m_x[planet], m_y[planet], m_z[planet]);
    vertices.push_back(p);
    // The first step follows the given direction without asking the field: at the centre the
    // distance to the own planet is 0, which FieldLineDirection would report as a hit. The step of
    // at least 0.25 clears the reach of 0.15.
    p += m_plan.LineStep * direction;
    vertices.push_back(p);
    // Starts at 2 because the first step is already taken. Spent terms end the line early, with
    // the vertices so far and -1.
    for (int n = 2; n <= m_plan.LineSteps && HasBudget(); ++n) {
        std::ptrdiff_t hit;
        const CVector3D v = FieldLineDirection(p, planet, hit);
        if (hit >= 0) {
            const auto h = static_cast<std::size_t>(hit);
            vertices.emplace_back(m_x[h], m_y[h], m_z[h]);
            return hit;
        }
        p += m_plan.LineStep * v;
        vertices.push_back(p);
    }
    return -1;
}

CVector3D CFieldVisualizer::FindContourStart(double level, std::size_t planet, double z) const
{
    if (planet >= m_x.size()) return CVector3D(0.0, 0.0, z);
    CVector3D p(m_x[planet], m_y[planet], m_z[planet]);
    // Must be evaluated before p.z changes. At its own centre the planet adds nothing, so w points
    // towards the others and the start is placed on the side away from them.
    const CVector3D w = AttractionField(p, true);
    const double planetZ = p.z;
    p.z = z;
    // Only a first guess, which RefineToLevel then moves. Level 0.8 in the planet's own plane
    // gives r = sqrt(1.25), about 1.118; in a plane 2 away r is negative and the start stays
    // straight above or below the planet.
    const double r = std::sqrt(1.0 / level) - std::fabs(planetZ - z);
    if (r >= 0.0) {
        p.x -= r * w.x;
        p.y -= r * w.y;
    }
    return p;
}

bool CFieldVisualizer::RefineToLevel(CVector3D& p, double level) const
{
    for (int iteration = 1; iteration <= RefineIterations; ++iteration) {
        if (!HasBudget()) return false;
        CVector3D g;
        double V;
        AttractionAndPotential(p, g, V);
        g.z = 0.0;
        const double delta = V - level;
        const double gradient = g.Length();
        if (std::fabs(delta) > 1e-7 && !IsNearZero(gradient)) p -= (delta / gradient) * g;
        // Judges the potential from before this pass's move. Meeting the level only in the 40th
        // pass still counts as failure.
        if (std::fabs(delta) <= 0.01) return iteration < RefineIterations;
    }
    return false;
}

void CFieldVisualizer::ComputeContour(const CVector3D& start, std::vector<CVector3D>& vertices) const
{
    vertices.clear();
    vertices.push_back(start);
    CVector3D p = start;
    CVector3D previous;
    double turned = 0.0;
    for (int step = 0; step < m_plan.ContourSteps && HasBudget(); ++step) {
        const CVector3D a = AttractionField(p, true);
        // A quarter turn of the field in the plane, hence along the level line; z is 0, so the
        // contour keeps its height.
        const CVector3D t(a.y, -a.x, 0.0);
        // Adds up the turning between successive steps. Without it the closing test would succeed
        // at once, since the first steps are still near the start.
        if (turned < ContourClosingTurn) turned += previous.AngleTo(t);
        previous = t;
        const CVector3D middle = p + 0.5 * m_plan.ContourStep * t;
        // The field halfway along sets the direction of the whole step, which keeps the trace
        // closer to its level on curves than the field at p would.
        const CVector3D b = AttractionField(middle, true);
        p += m_plan.ContourStep * CVector3D(b.y, -b.x, 0.0);
        vertices.push_back(p);
        if (turned > ContourClosingTurn && (p - start).Length() < m_plan.ContourStep) {
            vertices.push_back(start);
            return;
        }
    }
}

namespace {

// Steps per trace (at most `most`, at least 1) that `traces` traces can
// take within `budget` terms, each costing `fixed` terms plus `perStep`
// terms a step.
int AffordableSteps(std::uint64_t budget, std::uint64_t traces, std::uint64_t fixed, std::uint64_t perStep, int most)
{
    if (traces == 0 || perStep == 0) return most;
    const std::uint64_t share = budget / traces;
    // Also keeps the unsigned subtraction below from wrapping.
    if (share <= fixed) return 1;
    const std::uint64_t steps = (share - fixed) / perStep;
    // Compared in 64 bits before the cast, so a huge quotient cannot be cut short.
    return steps >= static_cast<std::uint64_t>(most) ? most : std::max<int>(1, static_cast<int>(steps));
}

}  // namespace

// With 1000 planets and 2^28 terms, a line's share is 44739 terms, or 44 paid steps. The free
// first step makes 45, each 0.25 * 76 / 45, about 0.42 long. Neither step count can be 0, so the
// divisions hold.
SFieldTracePlan CFieldVisualizer::PlanFieldTraces(std::size_t planets, std::uint64_t terms)
{
    SFieldTracePlan plan;
    const std::uint64_t n = std::max<std::uint64_t>(1, planets);
    // Field lines: 6 a planet, one evaluation a step after the first.
    plan.LineSteps = AffordableSteps(terms, 6 * n, 0, n, FieldLineMaxSteps - 1) + 1;
    plan.LineStep = FieldLineStep * FieldLineMaxSteps / plan.LineSteps;
    // Contours: 7 heights x 5 levels a planet; a start (1 evaluation) and
    // up to 40 refinements (2 each), then 2 evaluations a step.
    const std::uint64_t contours = 7 * 5 * n;
    plan.ContourSteps = AffordableSteps(terms, contours, (1 + 2 * RefineIterations) * n, 2 * n, ContourMaxSteps);
    plan.ContourStep = ContourStep * ContourMaxSteps / plan.ContourSteps;
    return plan;
}

float CFieldVisualizer::FieldStrengthPointSize(const CVector3D& field)
{
    return static_cast<float>(static_cast<float>(field.Length()) * 10.0);
}

// Halfway along the paid steps alpha is one half: vertex 23 of 45 steps gives 1 - 22/44. The early
// return also avoids dividing by zero for a single step.
float CFieldVisualizer::FieldLineAlpha(std::size_t vertex, int steps)
{
    if (vertex <= 1 || steps <= 1) return 1.0f;
    // The distance past the first step, as a share of the line's.
    return static_cast<float>(1.0 - static_cast<double>(vertex - 1) / static_cast<double>(steps - 1));
}

std::vector<double> CFieldVisualizer::ContourLevels()
{
    std::vector<double> levels;
    // Gives 0.8, 0.65, 0.5, 0.35 and 0.2; the next value rounds to just under 0.05 and ends the
    // loop. PlanFieldTraces counts on five levels, so a change here must be made there too.
    for (double level = 0.8; level > 0.05; level -= 0.15) levels.push_back(level);
    return levels;
}
