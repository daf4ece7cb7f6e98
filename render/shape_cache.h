// Display lists of the unit shapes the passes draw: spheres, ring and plane
// disks, and the arrow. Each is tessellated by GLU once per slices, stacks
// (or loops) and draw style and then called under a modelview matrix scaled
// to the size wanted (with GL_NORMALIZE on, so normals keep their length).
// A list holds exactly the commands the GLU call issues for the unit shape.
//
// Bounded two ways, so that no file can make it hold much: at most MaxLists
// lists and at most MaxBytes of them (estimated from each list's vertex
// count). A shape past either bound is drawn by GLU directly, the same
// commands without a list; the cache is emptied whenever a system is taken
// up (CSceneRenderer::TakeUpSystem), so that the next system starts with room.
//
// Owned by the scene renderer; its lists belong to the OpenGL context that
// was current when they were made, which must be current when the cache is
// destroyed or cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct GLUquadric;

// Scales the modelview matrix by r for unit shapes when r is positive and
// finite, and returns true. Otherwise returns false and the shape is not
// drawn: GLU draws nothing for a negative radius, nothing visible for zero,
// and nothing sane for one that is not finite.
bool ScaleForUnitShapes(double r);

class CShapeCache {
public:
    // Distinct shapes kept as display lists at most.
    static constexpr std::size_t MaxLists = 512;
    // Estimated bytes of all lists at most (a disk outline of 512 spokes and
    // 204 rings, the largest plane outline, is about 7 MB).
    static constexpr std::size_t MaxBytes = std::size_t{48} << 20;

    CShapeCache() = default;
    ~CShapeCache();
    CShapeCache(const CShapeCache&) = delete;
    CShapeCache& operator=(const CShapeCache&) = delete;

    // gluSphere(radius 1, slices, stacks) in the draw style (GLU_FILL,
    // GLU_LINE...).
    void DrawUnitSphere(int slices, int stacks, unsigned style);
    // gluDisk(inner, outer, slices, loops) in the draw style. `shape` (0 to
    // 255) names the caller's disk: the same shape must always come with the
    // same radii.
    void DrawDisk(int shape, double inner, double outer, int slices, int loops, unsigned style);
    // The unit arrow of DrawArrow: filled, or as GLU lines.
    void DrawArrow(bool wireframe);

    // Deletes every list (the context they belong to must be current).
    void Clear();
    std::size_t GetListCount() const { return m_lists.size(); }
    std::size_t GetByteCount() const { return m_bytes; }
    // Shapes drawn by GLU directly because a bound was reached, since the
    // last Clear.
    std::size_t GetDirectDrawCount() const { return m_directDraws; }

    // Estimated bytes of a list of this many vertices.
    static std::size_t ListBytes(std::size_t vertices);

    // The disk shape number of a solar plane's outline (the planet pass's
    // rings are 0 to 4).
    static constexpr int PlaneDiskShape = 5;

private:
    // The list for a key, made by `issue` the first time when the bounds
    // allow (key 0: not cacheable, issue directly).
    template <typename Issue>
    void CallOrMake(std::uint64_t key, std::size_t vertices, Issue issue);
    GLUquadric* Quadric(unsigned style);

    std::unordered_map<std::uint64_t, unsigned> m_lists;
    std::size_t m_bytes = 0;
    std::size_t m_directDraws = 0;
    GLUquadric* m_quadric = nullptr;
};
