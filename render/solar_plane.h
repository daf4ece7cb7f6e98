// Drawing a solar plane: a grey wire disk or grid through the origin, turned
// onto its normal and optionally warped by the planets (the geometry is in
// render/solar_plane_geometry.h). Planes are drawn in world coordinates; the
// rotating reference frame does not apply to them.
//
//   Disk  Warp  Spline   drawing
//   set   off   either   GLU disk outline: d slices, e loops, radius g
//   off   off   either   square grid of wire quads, d x d cells
//   any   on    off      warped grid (polar or square) of wire quads
//   any   on    on       warped grid as a NURBS surface outline
#pragma once

#include "model/planet_array.h"
#include "model/solar_plane.h"
#include "render/solar_plane_geometry.h"

struct SFrameContext;

// Draws one plane (nothing unless Display is set) in GreyMaterial, warped by
// the planets at scale S = EffectiveScale, coarsened when it alone would
// exceed a frame's bounds (render/solar_plane_geometry.h). The disk outline
// comes from the shape cache, the grids are built in the scratch arena.
void DrawSolarPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale, SFrameContext& frame);

// Every displayed plane of the array in order, as the plan says (made by
// SolarPlaneFramePlan once per system taken up, so that the planes keep
// their grids while merges change the planet count).
void DrawSolarPlanes(const CSolarPlaneArray& planes, const CPlanetArray& planets, double scale,
                     const SSolarPlaneFramePlan& plan, SFrameContext& frame);

// The points, pointsPerRow to a row, as the control net of a cubic NURBS
// surface drawn in outline; s runs along a row, t across the rows.
void DrawSplineSurface(const CVector3DArray& points, int pointsPerRow);
