// Display lists of sphere and ring geometry, so that a frame replays what
// GLU computed once instead of recomputing every sphere (the same GLU calls
// are recorded, so the same pixels come out). Keyed by radius, tessellation
// and draw style; lives with the renderer in its OpenGL context.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <map>
#include <tuple>

// The five flat rings of a ringed planet of radius r, in the plane z = 0:
// gluDisk at r x (1.5, 1.6), (1.65, 2.2), (2.25, 2.4), (2.45, 2.6), (2.7, 3.2),
// 35 slices and 10 loops each.
void DrawRingDisks(GLUquadric* q, double r);

class CSphereCache {
public:
    // At most this many lists are kept; when full, the cache starts afresh.
    static constexpr std::size_t MaxLists = 1024;

    CSphereCache() = default;
    CSphereCache(const CSphereCache&) = delete;
    CSphereCache& operator=(const CSphereCache&) = delete;
    // Deletes the lists; the context they were made in must be current.
    ~CSphereCache() { Clear(); }

    // gluSphere(r, slices, stacks) in the given GLU draw style.
    void DrawSphere(double r, int slices, int stacks, GLenum style);
    // DrawRingDisks(r) in the given GLU draw style.
    void DrawRings(double r, GLenum style);

    void Clear();
    std::size_t GetListCount() const { return m_lists.size(); }

private:
    // kind (0 sphere, 1 rings), radius, slices, stacks, style
    using SKey = std::tuple<int, double, int, int, GLenum>;
    GLuint Find(const SKey& key);

    std::map<SKey, GLuint> m_lists;
};
