// Line, point and curve trails.
#include "render/trails.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <vector>

#include "render/frame_context.h"
#include "render/gl_material.h"
#include "render/glu_callback.h"
#include "render/knot_vector.h"
#include "render/pixel_size.h"

ETrailKind TrailKind(std::int32_t trailType)
{
    switch (trailType) {
    case 0: return ETrailKind::Line;
    case 1:
    case 2: return ETrailKind::Points;
    case 3: return ETrailKind::Curve;
    default: return ETrailKind::None;
    }
}

namespace {

float FadeAlpha(std::int64_t age, std::int32_t trailLength)
{
    if (trailLength <= 0) return 1.0f;
    return static_cast<float>(1.0 - static_cast<double>(age) / static_cast<double>(trailLength));
}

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

// Sets up the arrays of a trail (and, with colours, the diffuse reflectance
// following them) within pushed client and server state; `bits` names the
// line or point state the caller changes.
class CTrailArrays {
public:
    CTrailArrays(GLbitfield bits, const std::vector<float>& vertices, const std::vector<float>& colours)
    {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | bits);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        if (!colours.empty()) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, colours.data());
        }
    }
    ~CTrailArrays()
    {
        glPopAttrib();
        glPopClientAttrib();
    }
    CTrailArrays(const CTrailArrays&) = delete;
    CTrailArrays& operator=(const CTrailArrays&) = delete;
};

GLsizei VertexCount(const std::vector<float>& vertices)
{
    return static_cast<GLsizei>(vertices.size() / 3);
}

// One trail's vertices as a line strip `width` pixels wide.
void DrawTrailStrip(float width, const std::vector<float>& vertices, const std::vector<float>& colours)
{
    if (vertices.empty()) return;
    const CTrailArrays arrays(GL_LINE_BIT, vertices, colours);
    glLineWidth(width);
    glDrawArrays(GL_LINE_STRIP, 0, VertexCount(vertices));
}

// The line segments listed in `segments` (pairs of vertex indices).
void DrawTrailSegments(float width, const std::vector<float>& vertices, const std::vector<float>& colours,
                       const std::vector<std::uint32_t>& segments)
{
    if (vertices.empty() || segments.empty()) return;
    static_assert(sizeof(GLuint) == sizeof(std::uint32_t), "segment indices are GLuint");
    const CTrailArrays arrays(GL_LINE_BIT, vertices, colours);
    glLineWidth(width);
    glDrawElements(GL_LINES, static_cast<GLsizei>(segments.size()), GL_UNSIGNED_INT, segments.data());
}

// Every vertex as a point of `size` pixels.
void DrawTrailPoints(float size, const std::vector<float>& vertices, const std::vector<float>& colours)
{
    if (vertices.empty()) return;
    const CTrailArrays arrays(GL_POINT_BIT, vertices, colours);
    glPointSize(size);
    glDrawArrays(GL_POINTS, 0, VertexCount(vertices));
}

bool DrawsNoTrail(const CPlanet& planet, int index, int ridden)
{
    return index == ridden || planet.Locked || planet.PositionHistory.IsEmpty();
}

// A line or point trail of one or more planets gathered in the arena.
void DrawGatheredTrails(ETrailKind kind, int trails, const SDrawingSettings& drawing, SFrameContext& frame)
{
    const SScratchArena& arena = frame.Scratch;
    const float size = ScaledPixelSize(drawing.TrailSize, frame.PixelScale);
    if (kind == ETrailKind::Points)
        DrawTrailPoints(size, arena.TrailVertices, arena.TrailColours);
    else if (trails > 1)
        DrawTrailSegments(size, arena.TrailVertices, arena.TrailColours, arena.TrailSegments);
    else
        DrawTrailStrip(size, arena.TrailVertices, arena.TrailColours);
    frame.Counts.TrailVertices += arena.TrailVertices.size() / 3;
    ++frame.Counts.TrailDraws;
}

}  // namespace

void EmitTrailVertices(const CPlanet& planet, const CReferenceFrameHelper& frames, const SMaterial& material,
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

void CollectCurveTrail(const CPlanet& planet, const CReferenceFrameHelper& frames, const SDrawingSettings& drawing,
                       SCurveScratch& curve)
{
    curve.Points.SetSize(0);
    curve.Colours.SetSize(0);
    const double scale = drawing.EffectiveScale;
    WalkTrail(planet, drawing.TrailNumPointsToSkip, drawing.TrailLength, drawing.TrailStationary,
              [&](std::int64_t i, std::int64_t t) {
                  if (drawing.TrailFade) curve.Colours.Add(CColor(1.0, 1.0, 1.0, FadeAlpha(t, drawing.TrailLength)));
                  // Like the other trails, each point in the frame of its own step.
                  CVector3D q = planet.PositionHistory[static_cast<std::size_t>(i)] * scale;
                  frames.ApplyToPoint(TrailFrameIndex(planet, frames, i), q);
                  curve.Points.Add(q);
              });
}

void DrawPlanetTrails(const CPlanetArray& planets, int ridden, const SDrawingSettings& drawing,
                      const CReferenceFrameHelper& frames, SFrameContext& frame)
{
    const ETrailKind kind = TrailKind(drawing.TrailType);
    if (kind == ETrailKind::None) return;
    const int count = static_cast<int>(planets.GetSize());
    if (kind == ETrailKind::Curve) {
        for (int i = 0; i < count; ++i)
            if (!DrawsNoTrail(planets[i], i, ridden)) DrawPlanetTrail(planets[i], drawing, frames, frame);
        return;
    }
    SScratchArena& arena = frame.Scratch;
    int i = 0;
    while (i < count) {
        if (DrawsNoTrail(planets[i], i, ridden)) {
            ++i;
            continue;
        }
        // Neighbouring trails in the same material, in planet order.
        const SMaterial& material = planets[i].Color;
        arena.TrailVertices.clear();
        arena.TrailColours.clear();
        arena.TrailSegments.clear();
        int trails = 0;
        int next = i;
        while (next < count && arena.TrailVertices.size() / 3 < MaxGroupVertices) {
            if (!DrawsNoTrail(planets[next], next, ridden)) {
                if (!(planets[next].Color == material)) break;
                const std::size_t first = arena.TrailVertices.size() / 3;
                EmitTrailVertices(planets[next], frames, material, drawing, arena.TrailVertices, arena.TrailColours);
                // A trail alone goes as its strip; once a second one joins,
                // every trail of the group goes as its segments.
                if (kind == ETrailKind::Line) {
                    if (trails == 1) AppendStripSegments(0, first, arena.TrailSegments);
                    if (trails >= 1)
                        AppendStripSegments(first, arena.TrailVertices.size() / 3 - first, arena.TrailSegments);
                }
                ++trails;
            }
            ++next;
        }
        ApplyMaterial(material);
        DrawGatheredTrails(kind, trails, drawing, frame);
        i = next;
    }
}

void DrawPlanetTrail(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
                     SFrameContext& frame)
{
    const ETrailKind kind = TrailKind(drawing.TrailType);
    if (planet.PositionHistory.IsEmpty() || kind == ETrailKind::None) return;
    const SMaterial& material = planet.Color;
    ApplyMaterial(material);
    SScratchArena& arena = frame.Scratch;
    if (kind == ETrailKind::Curve) {
        glPushAttrib(GL_LINE_BIT);
        glLineWidth(ScaledPixelSize(drawing.TrailSize, frame.PixelScale));
        CollectCurveTrail(planet, frames, drawing, arena.Curve);
        DrawCurveTrail(arena.Curve.Points, arena.Curve.Colours, drawing.TrailFade, arena.Curve);
        ++frame.Counts.CurveTrails;
        glPopAttrib();
        return;
    }
    arena.TrailVertices.clear();
    arena.TrailColours.clear();
    EmitTrailVertices(planet, frames, material, drawing, arena.TrailVertices, arena.TrailColours);
    DrawGatheredTrails(kind, 1, drawing, frame);
}

namespace {

// The control points, colours and knots of a curve trail in single
// precision, in the scratch's net arrays; false when nothing is drawn.
bool MakeCurveNet(const CVector3DArray& points, const CColorArray& colours, bool fade, SCurveScratch& net)
{
    const std::size_t n = points.GetSize();
    if (n < 4 || (fade && colours.GetSize() != n)) return false;
    net.NetPoints.resize(n * 3);
    for (std::size_t k = 0; k < n; ++k) {
        net.NetPoints[3 * k] = static_cast<GLfloat>(points[k].x);
        net.NetPoints[3 * k + 1] = static_cast<GLfloat>(points[k].y);
        net.NetPoints[3 * k + 2] = static_cast<GLfloat>(points[k].z);
    }
    net.NetColours.resize(fade ? n * 4 : 0);
    for (std::size_t k = 0; fade && k < n; ++k) {
        net.NetColours[4 * k] = static_cast<GLfloat>(colours[k].red);
        net.NetColours[4 * k + 1] = static_cast<GLfloat>(colours[k].green);
        net.NetColours[4 * k + 2] = static_cast<GLfloat>(colours[k].blue);
        net.NetColours[4 * k + 3] = static_cast<GLfloat>(colours[k].alpha);
    }
    net.Knots.resize(n + 4);
    MakeKnotVector(static_cast<int>(n) + 4, net.Knots.data());
    return true;
}

// Hands the curve (and its colour curve) to a NURBS object, sampled by path
// length.
void FeedCurve(GLUnurbs* nurbs, SCurveScratch& net)
{
    const GLint knotCount = static_cast<GLint>(net.Knots.size());
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PATH_LENGTH);
    gluNurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 25.0f);
    gluBeginCurve(nurbs);
    gluNurbsCurve(nurbs, knotCount, net.Knots.data(), 3, net.NetPoints.data(), 4, GL_MAP1_VERTEX_3);
    if (!net.NetColours.empty())
        gluNurbsCurve(nurbs, knotCount, net.Knots.data(), 4, net.NetColours.data(), 4, GL_MAP1_COLOR_4);
    gluEndCurve(nurbs);
}

#ifdef GLU_VERSION_1_3
// What GLU's NURBS tessellator hands back for a curve: its vertices, each
// one's colour when the curve has a colour map, and its line strips as the
// segments between neighbouring vertices (which rasterise exactly as the
// strips do).
struct SCurveStrips {
    SCurveScratch& scratch;
    bool onlyLineStrips = true;
    bool stripBegins = false;

    static void ZELMORA_GLU_CALLBACK Begin(GLenum type, void* data)
    {
        auto* self = static_cast<SCurveStrips*>(data);
        self->onlyLineStrips = self->onlyLineStrips && type == GL_LINE_STRIP;
        self->stripBegins = true;
    }
    static void ZELMORA_GLU_CALLBACK Vertex(GLfloat* v, void* data)
    {
        auto* self = static_cast<SCurveStrips*>(data);
        std::vector<float>& vertices = self->scratch.StripVertices;
        const auto index = static_cast<std::uint32_t>(vertices.size() / 3);
        if (!self->stripBegins) self->scratch.StripSegments.insert(self->scratch.StripSegments.end(), {index - 1, index});
        self->stripBegins = false;
        vertices.insert(vertices.end(), v, v + 3);
    }
    static void ZELMORA_GLU_CALLBACK Colour(GLfloat* c, void* data)
    {
        auto* self = static_cast<SCurveStrips*>(data);
        self->scratch.StripColours.insert(self->scratch.StripColours.end(), c, c + 4);
    }
};
#endif

}  // namespace

void DrawCurveTrail(const CVector3DArray& points, const CColorArray& colours, bool fade, SCurveScratch& scratch)
{
    if (!MakeCurveNet(points, colours, fade, scratch)) return;
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (nurbs == nullptr) return;
#ifdef GLU_VERSION_1_3
    // GLU tessellates the curve and hands back its line strips, which go to
    // OpenGL from one set of arrays, instead of a map and a mesh of OpenGL's
    // evaluators for every span: each map is a change of state, and Mesa pays
    // for every draw after one.
    scratch.StripVertices.clear();
    scratch.StripColours.clear();
    scratch.StripSegments.clear();
    SCurveStrips strips{scratch};
    gluNurbsProperty(nurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    gluNurbsCallbackData(nurbs, &strips);
    gluNurbsCallback(nurbs, GLU_NURBS_BEGIN_DATA, reinterpret_cast<GluCallback>(&SCurveStrips::Begin));
    gluNurbsCallback(nurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<GluCallback>(&SCurveStrips::Vertex));
    gluNurbsCallback(nurbs, GLU_NURBS_COLOR_DATA, reinterpret_cast<GluCallback>(&SCurveStrips::Colour));
    FeedCurve(nurbs, scratch);
    gluDeleteNurbsRenderer(nurbs);
    // GLU makes line strips of a curve, and nothing else.
    if (!strips.onlyLineStrips || scratch.StripSegments.empty()) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scratch.StripVertices.data());
    if (fade && scratch.StripColours.size() / 4 == scratch.StripVertices.size() / 3) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, scratch.StripColours.data());
    }
    glDrawElements(GL_LINES, static_cast<GLsizei>(scratch.StripSegments.size()), GL_UNSIGNED_INT,
                   scratch.StripSegments.data());
    glPopAttrib();
    glPopClientAttrib();
#else
    // Without a tessellator GLU sets a map and draws a mesh of OpenGL's
    // evaluators for every span of the curve.
    glPushAttrib(GL_ENABLE_BIT);
    FeedCurve(nurbs, scratch);
    gluDeleteNurbsRenderer(nurbs);
    glPopAttrib();
#endif
}
