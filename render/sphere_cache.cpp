/*
 * Both draw calls build a key and pass it to Find, which returns the stored list or compiles one
 * on a miss; they then replay it, or draw nothing when Find returns 0.
 */
#include "render/sphere_cache.h"

namespace {

// Ring radii as multiples of the sphere radius: inner, outer.
constexpr double RingRadii[5][2] = {{1.5, 1.6}, {1.65, 2.2}, {2.25, 2.4}, {2.45, 2.6}, {2.7, 3.2}};

}  // namespace

void DrawRingDisks(GLUquadric* q, double r)
{
    for (const auto& ring : RingRadii) gluDisk(q, r * ring[0], r * ring[1], 35, 10);
}

GLuint CSphereCache::Find(const SKey& key)
{
    const auto found = m_lists.find(key);
    if (found != m_lists.end()) return found->second;
    // Reached only on a miss: with 1024 lists stored, a new key empties the map and a hit leaves
    // it alone.
    if (m_lists.size() >= MaxLists) Clear();
    const GLuint list = glGenLists(1);
    if (list == 0) return 0;
    GLUquadric* q = gluNewQuadric();
    if (q == nullptr) {
        glDeleteLists(list, 1);
        return 0;
    }
    gluQuadricDrawStyle(q, std::get<4>(key));
    // GL_COMPILE records without drawing, so a first use still needs the caller's glCallList.
    glNewList(list, GL_COMPILE);
    if (std::get<0>(key) == 0) {
        gluSphere(q, std::get<1>(key), std::get<2>(key), std::get<3>(key));
    } else {
        DrawRingDisks(q, std::get<1>(key));
    }
    glEndList();
    gluDeleteQuadric(q);
    m_lists.emplace(key, list);
    return list;
}

void CSphereCache::DrawSphere(double r, int slices, int stacks, GLenum style)
{
    if (const GLuint list = Find(SKey(0, r, slices, stacks, style))) glCallList(list);
}

void CSphereCache::DrawRings(double r, GLenum style)
{
    // Slices and stacks stay 0 because DrawRingDisks fixes its own tessellation.
    if (const GLuint list = Find(SKey(1, r, 0, 0, style))) glCallList(list);
}

void CSphereCache::Clear()
{
    for (const auto& entry : m_lists) glDeleteLists(entry.second, 1);
    m_lists.clear();
}
