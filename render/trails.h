// Trails: where a planet has been, drawn from its position history as a line
// strip, as points or as a smooth NURBS curve, thinned and fading with age.
//
// History indices. The engine keeps only the newest entries of a history and
// counts the dropped ones in HistoryOffset; stored entry j has the full index
// j + HistoryOffset. Thinning uses the full index, so a drawn point keeps its
// place as old entries are dropped.
//
// Reference frames. A history entry and a transformation are both recorded
// at the end of an engine step, so a point is drawn in the frame of the step
// that recorded it: the newest entry with the newest transformation, and so
// on back (entries older than the oldest transformation kept take that one).
// Counting by age rather than from the start keeps the pairing right for a
// history that began before the first step (a file whose planet section
// names a Position but no DrawTrail keeps that position as its first entry)
// or after it (a planet made by a merge).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reference_frame.h"
#include "model/array.h"
#include "model/color.h"
#include "model/planet.h"
#include "model/planet_array.h"
#include "model/settings.h"

#include "render/scratch_arena.h"

struct SFrameContext;

// The most history points one trail visits in a frame, whatever TrailLength.
inline constexpr std::int64_t MaxTrailPoints = 100000;

// The recorded index of the transformation for stored history entry i, or
// -1 when there is none.
inline std::int64_t TrailFrameIndex(const CPlanet& planet, const CReferenceFrameHelper& frames, std::int64_t i)
{
    const std::int64_t recorded = static_cast<std::int64_t>(frames.GetRecordedCount());
    const std::int64_t oldest = static_cast<std::int64_t>(frames.FrameOffset);
    if (recorded <= oldest) return -1;
    const std::int64_t age = static_cast<std::int64_t>(planet.PositionHistory.GetSize()) - 1 - i;
    const std::int64_t k = recorded - 1 - age;
    return k < oldest ? oldest : k;
}

// The selected entries of a walk from the newest entry back: calls
// visit(storedIndex, age) for each, newest first. At most TrailLength + 1
// entries are visited (none for a negative TrailLength), and at most
// MaxTrailPoints. A skip count below 0 selects every entry.
template <typename Visit>
void WalkTrail(const CPlanet& planet, std::int32_t skip, std::int32_t trailLength, bool stationary, Visit visit)
{
    const std::int64_t n = static_cast<std::int64_t>(planet.PositionHistory.GetSize());
    const std::int64_t period = skip < 0 ? 1 : static_cast<std::int64_t>(skip) + 1;
    const std::int64_t offset = static_cast<std::int64_t>(planet.HistoryOffset);
    std::int64_t last = trailLength < 0 ? -1 : static_cast<std::int64_t>(trailLength);
    if (last > MaxTrailPoints - 1) last = MaxTrailPoints - 1;
    for (std::int64_t t = 0; t <= last; ++t) {
        const std::int64_t i = n - 1 - t;
        if (i < 0) break;
        const bool selected = stationary ? (i == n - 1 || (i + offset) % period == 0) : t % period == 0;
        if (selected) visit(i, t);
    }
}

// How a trail is drawn, by TrailType: 0 a line strip, 1 and 2 points, 3 a
// smooth curve; 4, and any other value, no trail. The one place TrailType
// is read.
enum class ETrailKind { Line, Points, Curve, None };
ETrailKind TrailKind(std::int32_t trailType);

// The trail of one planet in its own material, as TrailKind says. Line and
// point trails go to OpenGL as vertex arrays built in the frame's scratch
// arena; with fade, the diffuse reflectance follows each vertex's colour
// (colour material), which lights exactly as a glMaterial call per vertex.
void DrawPlanetTrail(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
                     SFrameContext& frame);

// The trails of a planet array, as DrawPlanetTrail draws them one by one
// (leaving out locked planets and the one the camera rides, `ridden`, -1 for
// none), with the line and point trails of neighbouring planets in the same
// material drawn together: one material, width and set of arrays, and one
// draw, for all of them (switching state between small draws is what costs
// in Mesa). A group's line strips go as their segments, which rasterise
// exactly as the strips do.
void DrawPlanetTrails(const CPlanetArray& planets, int ridden, const SDrawingSettings& drawing,
                      const CReferenceFrameHelper& frames, SFrameContext& frame);

// Appends the vertices of a line or point trail (x, y, z per vertex, single
// precision, as OpenGL keeps them) to `vertices` in walk order, each in the
// reference frame of its own step, and, with TrailFade, each one's diffuse
// colour (r, g, b, alpha 1 - age / TrailLength) to `colours`.
void EmitTrailVertices(const CPlanet& planet, const CReferenceFrameHelper& frames, const SMaterial& material,
                       const SDrawingSettings& drawing, std::vector<float>& vertices, std::vector<float>& colours);

// Fills curve.Points (and, with TrailFade, curve.Colours: white, alpha
// 1 - age / TrailLength) with a curve trail's control points, newest first.
void CollectCurveTrail(const CPlanet& planet, const CReferenceFrameHelper& frames, const SDrawingSettings& drawing,
                       SCurveScratch& curve);

// A cubic NURBS curve through the control points, newest first; with fade,
// a colour curve of one colour per point goes with it. Fewer than four
// points (less than the curve's order) draw nothing. GLU tessellates the
// curve and its strips go to OpenGL as arrays, built in `scratch`; a GLU
// without a tessellator (before 1.3, as on Windows) draws it through
// OpenGL's evaluators instead.
void DrawCurveTrail(const CVector3DArray& points, const CColorArray& colours, bool fade, SCurveScratch& scratch);
