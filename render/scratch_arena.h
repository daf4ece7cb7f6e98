// Arrays the passes fill every frame and hand to OpenGL: the vertex arrays
// of trails drawn together, a curve trail's control net and the strips GLU
// tessellates from it, and a solar plane's grids. Their capacity is kept
// from frame to frame, so that a frame allocates nothing once the arrays
// have grown to the system's needs; Shrink gives the memory back when a
// system is taken up, so one large system does not hold it for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/array.h"
#include "model/color.h"
#include "model/planet.h"  // CVector3DArray

using CColorArray = CArray<CColor>;

// A curve trail: its control points and colours as the walk selects them,
// the single-precision net and knots GLU takes, and the line strips GLU's
// tessellator hands back as vertices, colours and segments.
struct SCurveScratch {
    CVector3DArray Points;
    CColorArray Colours;
    std::vector<float> NetPoints;
    std::vector<float> NetColours;
    std::vector<float> Knots;
    std::vector<float> StripVertices;
    std::vector<float> StripColours;
    std::vector<std::uint32_t> StripSegments;
};

struct SScratchArena {
    // Trails drawn together: x, y, z per vertex, r, g, b, a per vertex, and
    // pairs of vertex indices for line segments.
    std::vector<float> TrailVertices;
    std::vector<float> TrailColours;
    std::vector<std::uint32_t> TrailSegments;
    SCurveScratch Curve;
    // A solar plane: its flat and displaced grids and the index pattern of
    // one row of quads.
    CVector3DArray PlaneGrid;
    CVector3DArray PlaneDisplaced;
    std::vector<unsigned> PlaneIndices;

    // Bytes held (capacity, not size).
    std::size_t GetCapacityBytes() const;
    // Frees every array.
    void Shrink();
};
