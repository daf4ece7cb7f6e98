// Line, point and curve trails.
#include "render/trails.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <vector>

#include "render/draw_cache.h"
#include "render/gl_material.h"
#include "render/knot_vector.h"
#include "render/planet_pass.h"

namespace {

float FadeAlpha(std::int64_t age, std::int32_t trailLength)
{
    if (trailLength <= 0) return 1.0f;
    return static_cast<float>(1.0 - static_cast<double>(age) / static_cast<double>(trailLength));
}

// Adds one trail's vertices (and colours, with fade) to the arrays.
void AppendTrailVertices(const CPlanet& planet, const CReferenceFrameHelper& frames, const SMaterial& material,
                         const SDrawingSettings& drawing, std::vector<float>& vertices, std::vector<float>& colours)
{
    const std::int32_t trailLength = drawing.TrailLength;
    const bool fade = drawing.TrailFade;
    const double scale = drawing.EffectiveScale;
    SMaterial faded = material;
    WalkTrail(planet, drawing.TrailNumPointsToSkip, trailLength, drawing.TrailStationary,
              [&](std::int64_t i, std::int64_t t) {
                  if (fade) {
                      faded.SetAlpha(FadeAlpha(t, trailLength));
                      colours.insert(colours.end(), faded.diffuse.begin(), faded.diffuse.end());
                  }
                  CVector3D q = planet.PositionHistory[static_cast<std::size_t>(i)] * scale;
                  frames.ApplyToPoint(TrailFrameIndex(planet, frames, i), q);
                  // OpenGL keeps vertices in single precision whichever call sends them.
                  vertices.insert(vertices.end(),
                                  {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
              });
}

}  // namespace

void CollectTrailVertices(const CPlanet& planet, const CReferenceFrameHelper& frames, const SMaterial& material,
                          const SDrawingSettings& drawing, std::vector<float>& vertices, std::vector<float>& colours)
{
    vertices.clear();
    colours.clear();
    AppendTrailVertices(planet, frames, material, drawing, vertices, colours);
}

namespace {

// Trails drawn together are gathered up to about this many vertices (and one
// trail more) before they go to OpenGL.
constexpr std::size_t MaxGroupVertices = 65536;

// The segments of a line strip through `count` vertices from `first`: pairs
// of vertex indices, each segment on its own, which rasterise exactly as the
// strip does.
void AppendStripSegments(std::size_t first, std::size_t count, std::vector<std::uint32_t>& segments)
{
    for (std::size_t v = 1; v < count; ++v)
        segments.insert(segments.end(), {static_cast<std::uint32_t>(first + v - 1), static_cast<std::uint32_t>(first + v)});
}

// A line strip `size` pixels wide through all the collected vertices, or
// with segments the line segments they list (pairs of vertex indices), or
// with no line every collected vertex as a point of `size` pixels. With fade,
// the diffuse reflectance follows each vertex's colour (colour material),
// which lights exactly as a glMaterial call per vertex would.
void DrawTrailArrays(bool line, float size, const std::vector<float>& vertices, const std::vector<float>& colours,
                     const std::vector<std::uint32_t>* segments = nullptr)
{
    if (vertices.empty() || (line && segments != nullptr && segments->empty())) return;
    const bool fade = !colours.empty();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | (line ? GL_LINE_BIT : GL_POINT_BIT));
    if (line)
        glLineWidth(size);
    else
        glPointSize(size);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    if (fade) {
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours.data());
    }
    if (line && segments != nullptr) {
        static_assert(sizeof(GLuint) == sizeof(std::uint32_t), "segment indices are GLuint");
        glDrawElements(GL_LINES, static_cast<GLsizei>(segments->size()), GL_UNSIGNED_INT, segments->data());
    } else if (line) {
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertices.size() / 3));
    } else {
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size() / 3));
    }
    glPopAttrib();
    glPopClientAttrib();
}

bool DrawsNoTrail(const CPlanet& planet, int index, int ridden)
{
    return index == ridden || planet.Locked || planet.PositionHistory.IsEmpty();
}

}  // namespace

void DrawPlanetTrails(const CPlanetArray& planets, int ridden, const SDrawingSettings& drawing,
                      const CReferenceFrameHelper& frames, CDrawCache* cache)
{
    const int count = static_cast<int>(planets.GetSize());
    if (drawing.TrailType < 0 || drawing.TrailType > 2) {
        for (int i = 0; i < count; ++i)
            if (!DrawsNoTrail(planets[i], i, ridden)) DrawPlanetTrail(planets[i], drawing, frames, cache);
        return;
    }
    std::vector<float> ownVertices, ownColours;
    std::vector<std::uint32_t> ownSegments;
    std::vector<float>& vertices = cache != nullptr ? cache->TrailVertices : ownVertices;
    std::vector<float>& colours = cache != nullptr ? cache->TrailColours : ownColours;
    std::vector<std::uint32_t>& segments = cache != nullptr ? cache->TrailSegments : ownSegments;
    const bool line = drawing.TrailType == 0;
    const float size = BoundedPixelSize(drawing.TrailSize);

    // Neighbouring trails in the same material are drawn together, in planet
    // order: one material, width and set of arrays, and one draw, for all of
    // them. Switching state between small draws is what costs in Mesa.
    int i = 0;
    while (i < count) {
        if (DrawsNoTrail(planets[i], i, ridden)) {
            ++i;
            continue;
        }
        const SMaterial& material = planets[i].Color;
        vertices.clear();
        colours.clear();
        segments.clear();
        int trails = 0;
        int next = i;
        while (next < count && vertices.size() / 3 < MaxGroupVertices) {
            if (!DrawsNoTrail(planets[next], next, ridden)) {
                if (!(planets[next].Color == material)) break;
                const std::size_t first = vertices.size() / 3;
                AppendTrailVertices(planets[next], frames, material, drawing, vertices, colours);
                // A trail alone goes as its strip; once a second one joins,
                // every trail of the group goes as its segments.
                if (line && trails == 1) AppendStripSegments(0, first, segments);
                if (line && trails >= 1) AppendStripSegments(first, vertices.size() / 3 - first, segments);
                ++trails;
            }
            ++next;
        }
        ApplyMaterial(material);
        DrawTrailArrays(line, size, vertices, colours, trails > 1 ? &segments : nullptr);
        i = next;
    }
}

void DrawPlanetTrail(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
                     CDrawCache* cache)
{
    if (planet.PositionHistory.IsEmpty()) return;
    SMaterial material = planet.Color;
    ApplyMaterial(material);
    const float size = BoundedPixelSize(drawing.TrailSize);
    const double scale = drawing.EffectiveScale;
    switch (drawing.TrailType) {
    case 0:
    case 1:
    case 2: {
        std::vector<float> ownVertices, ownColours;
        std::vector<float>& vertices = cache != nullptr ? cache->TrailVertices : ownVertices;
        std::vector<float>& colours = cache != nullptr ? cache->TrailColours : ownColours;
        CollectTrailVertices(planet, frames, material, drawing, vertices, colours);
        DrawTrailArrays(drawing.TrailType == 0, size, vertices, colours);
        break;
    }
    case 3: {
        glPushAttrib(GL_LINE_BIT);
        glLineWidth(size);
        CVector3DArray points;
        CColorArray colours;
        WalkTrail(planet, drawing.TrailNumPointsToSkip, drawing.TrailLength, drawing.TrailStationary,
                  [&](std::int64_t i, std::int64_t t) {
                      if (drawing.TrailFade) colours.Add(CColor(1.0, 1.0, 1.0, FadeAlpha(t, drawing.TrailLength)));
                      // Like the other trails, each point in the frame of its own step.
                      CVector3D q = planet.PositionHistory[static_cast<std::size_t>(i)] * scale;
                      frames.ApplyToPoint(TrailFrameIndex(planet, frames, i), q);
                      points.Add(q);
                  });
        DrawCurveTrail(points, colours, drawing.TrailFade);
        glPopAttrib();
        break;
    }
    default:
        break;
    }
}

namespace {

#ifdef GLU_VERSION_1_3
using GluCallback = void (*)();

// What GLU's NURBS tessellator hands back for a curve: its vertices, each
// one's colour when the curve has a colour map, and its line strips as the
// segments between neighbouring vertices (which rasterise exactly as the
// strips do).
struct SCurveStrips {
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> colours;
    std::vector<std::uint32_t> segments;
    bool onlyLineStrips = true;
    bool stripBegins = false;

    static void Begin(GLenum type, void* data)
    {
        auto* self = static_cast<SCurveStrips*>(data);
        self->onlyLineStrips = self->onlyLineStrips && type == GL_LINE_STRIP;
        self->stripBegins = true;
    }
    static void Vertex(GLfloat* v, void* data)
    {
        auto* self = static_cast<SCurveStrips*>(data);
        const auto index = static_cast<std::uint32_t>(self->vertices.size() / 3);
        if (!self->stripBegins) self->segments.insert(self->segments.end(), {index - 1, index});
        self->stripBegins = false;
        self->vertices.insert(self->vertices.end(), v, v + 3);
    }
    static void Colour(GLfloat* c, void* data)
    {
        auto* self = static_cast<SCurveStrips*>(data);
        self->colours.insert(self->colours.end(), c, c + 4);
    }
};
#endif

// The control points, colours and knots of a curve trail, single precision.
struct SCurveNet {
    std::vector<GLfloat> points;
    std::vector<GLfloat> colours;
    std::vector<GLfloat> knots;
};

bool MakeCurveNet(const CVector3DArray& points, const CColorArray& colours, bool fade, SCurveNet& net)
{
    const std::size_t n = points.GetSize();
    if (n < 4 || (fade && colours.GetSize() != n)) return false;
    net.points.resize(n * 3);
    for (std::size_t k = 0; k < n; ++k) {
        net.points[3 * k] = static_cast<GLfloat>(points[k].x);
        net.points[3 * k + 1] = static_cast<GLfloat>(points[k].y);
        net.points[3 * k + 2] = static_cast<GLfloat>(points[k].z);
    }
    net.colours.resize(fade ? n * 4 : 0);
    for (std::size_t k = 0; fade && k < n; ++k) {
        net.colours[4 * k] = static_cast<GLfloat>(colours[k].red);
        net.colours[4 * k + 1] = static_cast<GLfloat>(colours[k].green);
        net.colours[4 * k + 2] = static_cast<GLfloat>(colours[k].blue);
        net.colours[4 * k + 3] = static_cast<GLfloat>(colours[k].alpha);
    }
    net.knots.resize(n + 4);
    MakeKnotVector(static_cast<int>(n) + 4, net.knots.data());
    return true;
}

// Hands the curve (and its colour curve) to a NURBS object, sampled by path
// length.
void FeedCurve(GLUnurbs* nurbs, SCurveNet& net)
{
    const GLint knotCount = static_cast<GLint>(net.knots.size());
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PATH_LENGTH);
    gluNurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 25.0f);
    gluBeginCurve(nurbs);
    gluNurbsCurve(nurbs, knotCount, net.knots.data(), 3, net.points.data(), 4, GL_MAP1_VERTEX_3);
    if (!net.colours.empty()) gluNurbsCurve(nurbs, knotCount, net.knots.data(), 4, net.colours.data(), 4, GL_MAP1_COLOR_4);
    gluEndCurve(nurbs);
}

}  // namespace

void DrawCurveTrailThroughEvaluators(const CVector3DArray& points, const CColorArray& colours, bool fade)
{
    SCurveNet net;
    if (!MakeCurveNet(points, colours, fade, net)) return;
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (nurbs == nullptr) return;
    glPushAttrib(GL_ENABLE_BIT);
    FeedCurve(nurbs, net);
    gluDeleteNurbsRenderer(nurbs);
    glPopAttrib();
}

void DrawCurveTrail(const CVector3DArray& points, const CColorArray& colours, bool fade)
{
#ifdef GLU_VERSION_1_3
    SCurveNet net;
    if (!MakeCurveNet(points, colours, fade, net)) return;
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (nurbs == nullptr) return;
    // GLU tessellates the curve and hands back its line strips, which go to
    // OpenGL from one set of arrays, instead of a map and a mesh of OpenGL's
    // evaluators for every span: each map is a change of state, and Mesa pays
    // for every draw after one.
    SCurveStrips strips;
    gluNurbsProperty(nurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    gluNurbsCallbackData(nurbs, &strips);
    gluNurbsCallback(nurbs, GLU_NURBS_BEGIN_DATA, reinterpret_cast<GluCallback>(&SCurveStrips::Begin));
    gluNurbsCallback(nurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<GluCallback>(&SCurveStrips::Vertex));
    gluNurbsCallback(nurbs, GLU_NURBS_COLOR_DATA, reinterpret_cast<GluCallback>(&SCurveStrips::Colour));
    FeedCurve(nurbs, net);
    gluDeleteNurbsRenderer(nurbs);
    // GLU makes line strips of a curve; anything else goes the old way.
    if (!strips.onlyLineStrips) {
        DrawCurveTrailThroughEvaluators(points, colours, fade);
        return;
    }
    if (strips.segments.empty()) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, strips.vertices.data());
    if (fade && strips.colours.size() / 4 == strips.vertices.size() / 3) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, strips.colours.data());
    }
    glDrawElements(GL_LINES, static_cast<GLsizei>(strips.segments.size()), GL_UNSIGNED_INT, strips.segments.data());
    glPopAttrib();
    glPopClientAttrib();
#else
    DrawCurveTrailThroughEvaluators(points, colours, fade);
#endif
}
