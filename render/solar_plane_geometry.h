// Geometry of a solar plane, without OpenGL: the derived grid sizes, the
// orientation that turns +z onto the plane's normal, the polar and square
// grids, and the two warps that bend a grid towards the planets. The drawing
// code (render/solar_plane.cpp) only emits what these functions compute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/planet_array.h"
#include "model/solar_plane.h"

// Bounds on what a file can make the planes of one frame cost; far above
// any sane system (a default plane has 49 x 20 = 980 grid points, three
// square planes of Resolution 256 have 3 x 257 x 257). When the planes of a
// frame ask for more, every plane is drawn coarser by the same factor on its
// Resolution (SolarPlaneFramePlan), so no plane and no planet's well is left
// out. The stored values are never changed.
inline constexpr int MaxSolarPlaneDivisions = 512;  // spokes or grid rows of one plane (disks close up to about 690)
inline constexpr double MaxSquarePlaneSize = 1.0e6;  // |Size| of a square grid (vertices go to OpenGL as floats)
inline constexpr std::size_t MaxSolarPlanePointsPerFrame = std::size_t{1} << 18;  // grid points of all planes
inline constexpr std::size_t MaxWarpTermsPerFrame = std::size_t{1} << 22;         // grid points x planets

// What a plane counts against the frame's point bound: its grid points, but
// at least this many, for the fixed cost of drawing a plane at all. So at
// most MaxSolarPlanePointsPerFrame / MinSolarPlaneCharge planes (1024) are
// drawn in a frame; only a file with more displayed planes than that loses
// the later ones.
inline constexpr std::size_t MinSolarPlaneCharge = 256;

// How the planes of one frame are drawn within the bounds.
struct SSolarPlaneFramePlan {
    double ResolutionScale = 1.0;           // every plane's Resolution is multiplied by this (at most 1)
    std::size_t DisplayedPlanes = SIZE_MAX;  // the first this many displayed planes are drawn
    std::size_t WarpPlanets = SIZE_MAX;      // planets that warp: all, unless even the coarsest grids cannot take them
};

struct SSolarPlaneLayout {
    int Divisions = 3;    // d: spokes of a disk, rows (and columns) of a square grid
    int Rings = 1;        // e: rings of a disk, columns of a square grid
    double Extent = 0.0;  // g: disk radius (Size clamped to [0, 100]); Size for a square
    CVector3D Axis;       // rotation axis that turns +z onto the normal
    double Angle = 0.0;   // rotation angle in degrees
};

// d, e, g, the axis and the angle of a plane, for its Resolution (bounded to
// MaxSolarPlaneDivisions) times resolutionScale, truncated toward zero (NaN
// counts as the smallest grid); a square grid's
// Size is bounded to +-MaxSquarePlaneSize, NaN Size counts as 0. A normal
// along -z, for which Normal x z vanishes, has the zero axis and an angle of
// 180 degrees: the grid's points then turn within the plane (RotateAbout),
// and the disk outline is turned over about the x axis.
SSolarPlaneLayout ComputeSolarPlaneLayout(const CSolarPlane& plane, double resolutionScale = 1.0);

// The plan of one frame for these planes and this many planets: the largest
// common ResolutionScale (found by halving the gap, to within 1 %) at which
// the displayed planes' grid points stay within MaxSolarPlanePointsPerFrame
// and their warps within MaxWarpTermsPerFrame.
SSolarPlaneFramePlan SolarPlaneFramePlan(const CSolarPlaneArray& planes, std::size_t planets);

// Angles of the spokes of a disk of d divisions: 0, delta, 2 delta, ...
// accumulated while below 2 pi (single precision, plus a small margin).
// Within the division bound this always gives d + 1 spokes, the last one
// closing the disk.
std::vector<double> SolarPlaneSpokeAngles(int divisions);

// The grid in row order, each row Rings + 1 points, every point already
// turned onto the plane. A disk has one row per spoke: Divisions + 1 spokes
// from angle 0 round to 2 pi, points from the centre outwards. A square has
// Divisions + 1 rows, 1.4 Size wide, centred on the origin.
void BuildSolarPlaneGrid(const CSolarPlane& plane, const SSolarPlaneLayout& layout, CVector3DArray& grid);

// Grid points of the plane as drawn ((d + 1) x (e + 1) for both shapes).
std::size_t SolarPlanePointCount(const SSolarPlaneLayout& layout);

// The warps use the first planetLimit planets only.

// Gaussian wells out of the plane: every planet moves every displaced point
// against the normal by A / (L sigma) exp(-|G - P|^2 / (2 L^2)), measured on
// the flat grid G. `displaced` must have the grid's size. A near-zero
// WarpLocalization L leaves the grid flat.
void WarpSolarPlaneOutOfPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                              const CVector3DArray& grid, CVector3DArray& displaced, std::size_t planetLimit);

// Pull within the plane towards the planets, weighted by radius; no point
// is pulled further than its nearest planet. A near-zero WarpLocalization
// leaves the grid flat.
void WarpSolarPlaneInPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                           const CVector3DArray& grid, CVector3DArray& displaced, std::size_t planetLimit);

// The warp the plane asks for (none when Warp is off): grid copied into
// displaced, then displaced.
void WarpSolarPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                    const CVector3DArray& grid, CVector3DArray& displaced, std::size_t planetLimit = SIZE_MAX);
