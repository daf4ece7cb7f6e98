// Pictures of the planets' field for the environment pass: field lines
// leaving every planet (kind 1), equipotential contours in horizontal planes
// (kind 2), a lattice of direction segments (3) and a lattice of points sized
// by field strength (4).
//
// The field is a picture of the geometry only: every planet is a unit source
// with an inverse-square law, whatever its mass and the simulation settings.
// Everything is computed in model units from the planets' current positions;
// only emitted vertices are multiplied by EffectiveScale, and the rotating
// reference frame does not apply.
//
// The field functions and the tracing geometry (render/field_geometry.cpp)
// need no OpenGL; the Draw and Trace operations (render/field_visualizer.cpp)
// only emit what they compute. Built on the stack for one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/planet_array.h"
#include "model/settings.h"

// Steps of the field lines and contours of a picture: as many as asked when
// the terms allow, else fewer and longer ones, each line and contour keeping
// its length (CFieldVisualizer::PlanFieldTraces).
struct SFieldTracePlan {
    int LineSteps = 76;          // vertices after the start
    double LineStep = 0.25;      // model units per step
    int ContourSteps = 501;
    double ContourStep = 0.25;
};

class CFieldVisualizer {
public:
    // One evaluation of a field function costs one term per planet, so a
    // picture costs about the square of the planet count. When the field
    // lines or contours of every planet would spend more than this many
    // terms, every line and every contour is traced in fewer, longer steps
    // over the same length (PlanTraces), so that no planet's lines or
    // contours are left out. Tracing also stops outright once the terms are
    // spent, which only files of thousands of planets reach.
    static constexpr std::uint64_t MaxTermsPerFrame = std::uint64_t{1} << 28;

    static constexpr double FieldLineStep = 0.25;        // model units per step
    static constexpr int FieldLineMaxSteps = 76;         // vertices after the start: 77 at most
    static constexpr double FieldLineHitDistance = 0.15; // a line ends this close to a planet
    static constexpr int RefineIterations = 40;
    static constexpr int ContourMaxSteps = 501;
    static constexpr double ContourStep = 0.25;
    static constexpr double ContourClosingTurn = 5.497787296772003;  // 1.75 pi in single precision
    static constexpr int LatticeExtent = 5;              // lattice of -5..5 on each axis

    // termBudget: planet terms this pass may spend (tests lower it).
    CFieldVisualizer(const CPlanetArray& planets, const SDrawingSettings& drawing,
                     const SEnvironmentSettings& environment, std::uint64_t termBudget = MaxTermsPerFrame);

    // Sum of (x - P) / d^3 over the planets not within NEAR_ZERO of x; when
    // normalise is set, divided by its length (zero when that is near zero).
    CVector3D RepulsionField(const CVector3D& x, bool normalise) const;
    // Sum of (P - x) / d^3, normalised the same way when asked.
    CVector3D AttractionField(const CVector3D& x, bool normalise) const;
    // Sum of 1 / d over the planets not exactly at x.
    double Potential(const CVector3D& x) const;
    // Direction a field line of planet `own` takes at x: away from its own
    // planet and towards the others, normalised. Zero when x is within 0.15
    // of a planet; `hit` then receives the first such index, else -1.
    CVector3D FieldLineDirection(const CVector3D& x, std::size_t own, std::ptrdiff_t& hit) const;

    // Vertices (model units) of the field line leaving planet `planet` along
    // `direction`: the centre, a first step, then steps along the field; a
    // line that comes within 0.15 of a planet ends in that planet's centre.
    // Returns the hit planet or -1.
    std::ptrdiff_t ComputeFieldLine(std::size_t planet, const CVector3D& direction,
                                    std::vector<CVector3D>& vertices) const;
    // Start of the contour of `level` around `planet` in the plane at height z.
    CVector3D FindContourStart(double level, std::size_t planet, double z) const;
    // Moves p within its horizontal plane towards Potential = level; true when
    // the level was met within 0.01 before the last of the 40 iterations.
    bool RefineToLevel(CVector3D& p, double level) const;
    // Vertices (model units) of the contour through start: start, up to 501
    // midpoint steps along the level line, and start again when it closed.
    void ComputeContour(const CVector3D& start, std::vector<CVector3D>& vertices) const;

    // Point size of kind 4 for a field f: |f| in single precision, times 10
    // in single precision.
    static float FieldStrengthPointSize(const CVector3D& field);
    // Alpha of the k-th vertex of a field line of `steps` steps (single
    // precision): 1 for the centre and the first step, then falling with the
    // distance travelled to 0 at the last vertex (by 1/75 per vertex for the
    // full 76 steps). A coarser trace of the same length fades the same way.
    static float FieldLineAlpha(std::size_t vertex, int steps = FieldLineMaxSteps);
    // The five contour levels, from 0.8 down by 0.15.
    static std::vector<double> ContourLevels();

    // The steps of field lines and contours for this many planets within
    // this many terms: as many as asked (FieldLineMaxSteps and
    // ContourMaxSteps of FieldLineStep and ContourStep) when they fit, else
    // fewer and longer ones for all, each line and contour keeping its length.
    static SFieldTracePlan PlanFieldTraces(std::size_t planets, std::uint64_t terms = MaxTermsPerFrame);
    // Plans for this visualizer's planets and terms.
    void PlanTraces() { SetTracePlan(PlanFieldTraces(m_x.size(), m_termsLeft)); }
    // Uses a plan made earlier (the scene renderer makes one per system
    // taken up, so that merges do not change the steps). Without one,
    // DrawFieldVisualization plans for itself.
    // The monitor's scale: line widths and point sizes are multiplied by it.
    void SetPixelScale(double scale) { m_pixelScale = scale; }
    void SetTracePlan(const SFieldTracePlan& plan)
    {
        m_plan = plan;
        m_planned = true;
    }
    int LineSteps() const { return m_plan.LineSteps; }
    double LineStep() const { return m_plan.LineStep; }
    int ContourSteps() const { return m_plan.ContourSteps; }
    double ContourStepLength() const { return m_plan.ContourStep; }

    // Terms still available to this frame.
    std::uint64_t TermsLeft() const { return m_termsLeft; }
    bool HasBudget() const { return m_termsLeft > 0; }

    // True for the kinds that draw something (1 to 4), so that a frame
    // without a field picture does not build a visualizer at all.
    static bool DrawsKind(std::int32_t kind) { return kind >= 1 && kind <= 4; }

    // Drawing (OpenGL), by FieldVisualizationType: 1 field lines,
    // 2 equipotentials, 3 directions, 4 strengths; anything else nothing.
    void DrawFieldVisualization();
    void DrawFieldLines();
    void TraceFieldLine(std::size_t planet, const CVector3D& direction);
    void DrawEquipotentials();
    void DrawEquipotentialsAtHeight(double z);
    void TraceContour(const CVector3D& start);
    void DrawFieldDirections();
    void DrawFieldStrengths();

private:
    void Charge() const;
    // Attraction field (not normalised, z kept) and potential in one pass.
    void AttractionAndPotential(const CVector3D& x, CVector3D& field, double& potential) const;

    const CPlanetArray& m_planets;
    const SDrawingSettings& m_drawing;
    double m_pixelScale = 1.0;
    const SEnvironmentSettings& m_environment;
    // Current positions, taken once when the visualizer is built.
    std::vector<double> m_x, m_y, m_z;
    mutable std::uint64_t m_termsLeft;
    std::vector<CVector3D> m_vertices;  // reused by the traces of one pass
    SFieldTracePlan m_plan;
    bool m_planned = false;
};
