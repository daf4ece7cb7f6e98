// Display lists of unit shapes.
#include "render/shape_cache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "render/vectors.h"

namespace {

enum EShapeKind : std::uint64_t { SphereShape = 1, DiskShape = 2, ArrowShape = 3 };

// kind (2 bits) | style (2 bits) | shape (8) | two counts (20 bits each);
// 0 when a count does not fit, which leaves the shape uncached.
std::uint64_t ShapeKey(EShapeKind kind, unsigned style, int shape, int first, int second)
{
    constexpr int Limit = 1 << 20;
    if (first < 0 || second < 0 || first >= Limit || second >= Limit || shape < 0 || shape > 255) return 0;
    const std::uint64_t styleBits = (style - GLU_POINT) & 3u;
    return (static_cast<std::uint64_t>(kind) << 62) | (styleBits << 60) | (static_cast<std::uint64_t>(shape) << 40) |
           (static_cast<std::uint64_t>(first) << 20) | static_cast<std::uint64_t>(second);
}

// Vertices GLU issues for a shape, about: a strip of (slices + 1) x 2 per
// stack or loop when filled; lines and silhouettes issue about twice that.
std::size_t QuadricVertices(int slices, int bands, unsigned style)
{
    const std::size_t strips = static_cast<std::size_t>(bands > 0 ? bands : 1);
    const std::size_t perStrip = 2 * (static_cast<std::size_t>(slices > 0 ? slices : 1) + 1);
    return strips * perStrip * (style == GLU_FILL ? 1 : 2);
}

}  // namespace

bool ScaleForUnitShapes(double r)
{
    if (!(r > 0.0) || !std::isfinite(r)) return false;
    glScaled(r, r, r);
    return true;
}

std::size_t CShapeCache::ListBytes(std::size_t vertices)
{
    // A normal and a vertex of three floats each, with a command word each,
    // and the list's own bookkeeping.
    return 32 * vertices + 256;
}

CShapeCache::~CShapeCache()
{
    Clear();
    if (m_quadric != nullptr) gluDeleteQuadric(m_quadric);
}

void CShapeCache::Clear()
{
    for (const auto& [key, list] : m_lists) glDeleteLists(list, 1);
    m_lists.clear();
    m_bytes = 0;
    m_directDraws = 0;
}

GLUquadric* CShapeCache::Quadric(unsigned style)
{
    if (m_quadric == nullptr) m_quadric = gluNewQuadric();
    if (m_quadric != nullptr) gluQuadricDrawStyle(m_quadric, style);
    return m_quadric;
}

template <typename Issue>
void CShapeCache::CallOrMake(std::uint64_t key, std::size_t vertices, Issue issue)
{
    if (key == 0) {
        issue();
        return;
    }
    const auto found = m_lists.find(key);
    if (found != m_lists.end()) {
        glCallList(found->second);
        return;
    }
    const std::size_t bytes = ListBytes(vertices);
    if (m_lists.size() < MaxLists && bytes <= MaxBytes - m_bytes) {
        const GLuint list = glGenLists(1);
        if (list != 0) {
            glNewList(list, GL_COMPILE);
            issue();
            glEndList();
            m_lists.emplace(key, list);
            m_bytes += bytes;
            glCallList(list);
            return;
        }
    }
    ++m_directDraws;
    issue();
}

void CShapeCache::DrawUnitSphere(int slices, int stacks, unsigned style)
{
    GLUquadric* q = Quadric(style);
    if (q == nullptr) return;
    CallOrMake(ShapeKey(SphereShape, style, 0, slices, stacks), QuadricVertices(slices, stacks, style),
               [&] { gluSphere(q, 1.0, slices, stacks); });
}

void CShapeCache::DrawDisk(int shape, double inner, double outer, int slices, int loops, unsigned style)
{
    GLUquadric* q = Quadric(style);
    if (q == nullptr) return;
    CallOrMake(ShapeKey(DiskShape, style, shape, slices, loops), QuadricVertices(slices, loops, style),
               [&] { gluDisk(q, inner, outer, slices, loops); });
}

void CShapeCache::DrawArrow(bool wireframe)
{
    const unsigned style = wireframe ? GLU_LINE : GLU_FILL;
    GLUquadric* q = Quadric(style);
    if (q == nullptr) return;
    // Two cylinders of 20 slices and one stack.
    CallOrMake(ShapeKey(ArrowShape, style, 0, 0, 0), 2 * QuadricVertices(20, 1, style), [&] { IssueArrow(q); });
}
