// What the passes keep from frame to frame so that drawing a frame computes
// and allocates as little as it can: display lists of the unit shapes they
// draw (spheres, ring disks, arrows), each tessellated by GLU once per
// slices, stacks (or loops) and draw style and then drawn scaled, and
// scratch arrays for the vertex arrays of trails.
//
// The lists hold exactly what the GLU call would issue for a shape of unit
// size; the caller scales the modelview matrix (with GL_NORMALIZE on, so
// normals keep their length). A file cannot make the cache grow without
// bound: past MaxShapeLists distinct shapes, further ones are drawn by GLU
// directly, as if uncached.
//
// Owned by the scene renderer; its lists belong to the OpenGL context that
// was current when they were made, which must be current when the cache is
// destroyed or cleared.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/planet.h"  // CVector3DArray

struct GLUquadric;

class CDrawCache {
public:
    // Distinct shapes kept as display lists at most.
    static constexpr std::size_t MaxShapeLists = 512;

    CDrawCache() = default;
    ~CDrawCache();
    CDrawCache(const CDrawCache&) = delete;
    CDrawCache& operator=(const CDrawCache&) = delete;

    // gluSphere(radius 1, slices, stacks) in the given draw style (GLU_FILL,
    // GLU_LINE...).
    void DrawUnitSphere(int slices, int stacks, unsigned style);
    // gluDisk(inner, outer, slices, loops) in the given draw style. `shape`
    // (0 to 255) names the caller's disk: the same shape must always come
    // with the same inner and outer radii.
    void DrawDisk(int shape, double inner, double outer, int slices, int loops, unsigned style);
    // The arrow of DrawArrow: filled, or as GLU lines.
    void DrawArrow(bool wireframe);

    // Deletes every list (the context they belong to must be current).
    void Clear();
    std::size_t GetListCount() const { return m_lists.size(); }

    // Scratch for the vertex arrays of trails drawn together: x, y, z per
    // vertex, r, g, b, a per vertex, and pairs of vertex indices for line
    // segments; their capacity is kept from frame to frame.
    std::vector<float> TrailVertices;
    std::vector<float> TrailColours;
    std::vector<std::uint32_t> TrailSegments;
    // Scratch for a solar plane: its flat and displaced grids and the index
    // pattern of one row of quads.
    CVector3DArray PlaneGrid;
    CVector3DArray PlaneDisplaced;
    std::vector<unsigned> PlaneIndices;

    // The disk shape number of a solar plane's outline (the planet pass's
    // rings are 0 to 4).
    static constexpr int PlaneDiskShape = 5;

private:
    // The list for a key, made by `issue` the first time (0: not cacheable,
    // issue directly).
    template <typename Issue>
    void CallOrMake(std::uint64_t key, Issue issue);
    GLUquadric* Quadric(unsigned style);

    std::unordered_map<std::uint64_t, unsigned> m_lists;
    GLUquadric* m_quadric = nullptr;
};
