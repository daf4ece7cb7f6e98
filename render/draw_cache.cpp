// Display lists of unit shapes, and scratch arrays.
#include "render/draw_cache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/vectors.h"

namespace {

// Kinds start at 1, so no valid key is 0, the value that means uncacheable.
enum EShapeKind : std::uint64_t { SphereShape = 1, DiskShape = 2, ArrowShape = 3 };

// kind (2 bits) | style (2 bits) | shape (8) | two counts (20 bits each);
// 0 when a count does not fit, which leaves the shape uncached.
std::uint64_t ShapeKey(EShapeKind kind, unsigned style, int shape, int first, int second)
{
    constexpr int Limit = 1 << 20;
    // A larger or negative value would spill into the neighbouring fields and give two shapes the
    // same key.
    if (first < 0 || second < 0 || first >= Limit || second >= Limit || shape < 0 || shape > 255) return 0;
    const std::uint64_t styleBits = (style - GLU_POINT) & 3u;
    // A filled sphere of 32 slices and 16 stacks has kind 1, style bits 2 and shape 0, which gives
    // 0x6000000002000010.
    return (static_cast<std::uint64_t>(kind) << 62) | (styleBits << 60) | (static_cast<std::uint64_t>(shape) << 40) |
           (static_cast<std::uint64_t>(first) << 20) | static_cast<std::uint64_t>(second);
}

}  // namespace

CDrawCache::~CDrawCache()
{
    Clear();
    if (m_quadric != nullptr) gluDeleteQuadric(m_quadric);
}

void CDrawCache::Clear()
{
    // The quadric stays, so shapes drawn after a clear simply compile their lists again.
    for (const auto& [key, list] : m_lists) glDeleteLists(list, 1);
    m_lists.clear();
}

GLUquadric* CDrawCache::Quadric(unsigned style)
{
    if (m_quadric == nullptr) m_quadric = gluNewQuadric();
    // One quadric serves every shape, so the style is set on each call; the last shape may have
    // left another.
    if (m_quadric != nullptr) gluQuadricDrawStyle(m_quadric, style);
    return m_quadric;
}

template <typename Issue>
void CDrawCache::CallOrMake(std::uint64_t key, Issue issue)
{
    // The lookup comes before the size limit, so a full cache still replays the lists it holds.
    if (key != 0) {
        const auto found = m_lists.find(key);
        if (found != m_lists.end()) {
            glCallList(found->second);
            return;
        }
    }
    if (key != 0 && m_lists.size() < MaxShapeLists) {
        const GLuint list = glGenLists(1);
        if (list != 0) {
            // GL_COMPILE records without drawing, hence the glCallList below for this first use.
            glNewList(list, GL_COMPILE);
            issue();
            glEndList();
            m_lists.emplace(key, list);
            glCallList(list);
            return;
        }
    }
    // Reached with key 0, with MaxShapeLists lists already held, or when glGenLists returns 0.
    issue();
}

void CDrawCache::DrawUnitSphere(int slices, int stacks, unsigned style)
{
    GLUquadric* q = Quadric(style);
    if (q == nullptr) return;
    CallOrMake(ShapeKey(SphereShape, style, 0, slices, stacks), [&] { gluSphere(q, 1.0, slices, stacks); });
}

void CDrawCache::DrawDisk(int shape, double inner, double outer, int slices, int loops, unsigned style)
{
    GLUquadric* q = Quadric(style);
    if (q == nullptr) return;
    CallOrMake(ShapeKey(DiskShape, style, shape, slices, loops), [&] { gluDisk(q, inner, outer, slices, loops); });
}

void CDrawCache::DrawArrow(bool wireframe)
{
    const unsigned style = wireframe ? GLU_LINE : GLU_FILL;
    GLUquadric* q = Quadric(style);
    if (q == nullptr) return;
    // Only the style varies in this key, so arrows take at most two lists.
    CallOrMake(ShapeKey(ArrowShape, style, 0, 0, 0), [&] { IssueArrow(q); });
}
