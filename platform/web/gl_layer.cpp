/*
 * Collects OpenGL calls into batches of points, lines and triangles for a raster target. Between
 * Begin and End, each vertex goes through the fixed-function stage at once and is held; End cuts
 * the primitive into faces, lines or points, and these reach Emit, which joins neighbours of the
 * same kind and raster state. A batch carries its own copy of the state, so state setters need no
 * flush, but whatever reaches the target by another way must call Flush first to keep the drawing
 * order. State is divided between the layer and the stage, with the viewport and matrix mode kept
 * in both.
 */
#include "platform/web/gl_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Emit joins primitives into one batch on the strength of this test. A field added to SRasterState
// has to be compared here too, or primitives that differ in it would be drawn with the state of
// the first.
bool SRasterState::operator==(const SRasterState& o) const
{
    return std::equal(viewport, viewport + 4, o.viewport) && depthRange[0] == o.depthRange[0] &&
           depthRange[1] == o.depthRange[1] && blend == o.blend && blendSource == o.blendSource &&
           blendDestination == o.blendDestination && depthTest == o.depthTest && scissorTest == o.scissorTest &&
           std::equal(scissor, scissor + 4, o.scissor) && cull == o.cull && cullFace == o.cullFace &&
           flat == o.flat && pointSize == o.pointSize && pointSmooth == o.pointSmooth && lineSmooth == o.lineSmooth &&
           lineWidth == o.lineWidth;
}

namespace {

void Put(float* to, const SColor4& c)
{
    to[0] = c.r;
    to[1] = c.g;
    to[2] = c.b;
    to[3] = c.a;
}

// Passes on clip coordinates and colours and leaves the window coordinates behind. With frontOnly
// the front colour fills both slots, for points and lines, which have no back of their own.
SDrawVertex DrawVertex(const SStageVertex& v, bool frontOnly = false)
{
    SDrawVertex d{};
    std::copy(v.clip.begin(), v.clip.end(), d.clip);
    Put(d.front, v.front);
    Put(d.back, frontOnly ? v.front : v.back);
    return d;
}

}  // namespace

CGlLayer::CGlLayer(IRasterTarget& target) : m_target(target) {}

void CGlLayer::Fail(GLenum error)
{
    if (m_error == GL_NO_ERROR) m_error = error;
}

GLenum CGlLayer::TakeError()
{
    GLenum e = m_error;
    m_error = GL_NO_ERROR;
    // The layer's own error goes out first; one held by the stage then waits for the next call.
    if (e == GL_NO_ERROR) e = m_stage.TakeError();
    return e;
}

bool CGlLayer::Record(const std::function<void()>& command)
{
    // True tells the caller to execute the command now. Outside compilation, or while a called
    // list is running, nothing is recorded; recording then would copy the called list's commands
    // into the one being compiled.
    if (m_compiling == 0 || m_listDepth > 0) return true;
    // Beyond the limit the command is left out of the list, but GL_COMPILE_AND_EXECUTE still
    // executes it.
    if (m_listCommands >= MaxListCommands) {
        Fail(GL_OUT_OF_MEMORY);
    } else {
        m_compiled.push_back(command);
        ++m_listCommands;
    }
    return m_compileMode == GL_COMPILE_AND_EXECUTE;
}

void CGlLayer::Flush()
{
    if (!m_batch.empty()) m_target.Draw(m_batchKind, m_batchState, m_batch);
    // Kind and state stay behind, but Emit ignores them while the batch is empty.
    m_batch.clear();
}

// ---- State ----

void CGlLayer::Enable(GLenum cap, bool on)
{
    // The stage is asked first and answers true for the capabilities it owns; the rest are kept
    // here.
    if (m_stage.SetEnabled(cap, on)) return;
    switch (cap) {
    case GL_BLEND: m_state.blend = on; break;
    case GL_DEPTH_TEST: m_state.depthTest = on; break;
    case GL_SCISSOR_TEST: m_state.scissorTest = on; break;
    case GL_CULL_FACE: m_state.cull = on; break;
    case GL_LINE_SMOOTH: m_state.lineSmooth = on; break;
    case GL_POINT_SMOOTH: m_state.pointSmooth = on; break;
    default:
        // Capabilities that nothing here acts on are still remembered, so that IsEnabled reports
        // them as set.
        if (on)
            m_state.otherEnables.insert(cap);
        else
            m_state.otherEnables.erase(cap);
    }
}

bool CGlLayer::IsEnabled(GLenum cap) const
{
    switch (cap) {
    case GL_BLEND: return m_state.blend;
    case GL_DEPTH_TEST: return m_state.depthTest;
    case GL_SCISSOR_TEST: return m_state.scissorTest;
    case GL_CULL_FACE: return m_state.cull;
    case GL_LINE_SMOOTH: return m_state.lineSmooth;
    case GL_POINT_SMOOTH: return m_state.pointSmooth;
    default: return m_stage.IsEnabled(cap) || m_state.otherEnables.count(cap) != 0;
    }
}

void CGlLayer::BlendFunc(GLenum source, GLenum destination)
{
    m_state.blendSource = source;
    m_state.blendDestination = destination;
}

void CGlLayer::ShadeModel(GLenum mode)
{
    if (mode != GL_FLAT && mode != GL_SMOOTH) return Fail(GL_INVALID_ENUM);
    m_state.shadeModel = mode;
}

void CGlLayer::PolygonMode(GLenum face, GLenum mode)
{
    if (mode != GL_FILL && mode != GL_LINE && mode != GL_POINT) return Fail(GL_INVALID_ENUM);
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) m_state.polygonFront = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) m_state.polygonBack = mode;
    // The face is checked last, which does no harm: an unknown one matches neither test above, so
    // nothing has changed.
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) Fail(GL_INVALID_ENUM);
}

void CGlLayer::CullFace(GLenum face) { m_state.cullFace = face; }

void CGlLayer::LineWidth(float width)
{
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(width > 0.0f)) return Fail(GL_INVALID_VALUE);
    m_state.lineWidth = width;
}

void CGlLayer::PointSize(float size)
{
    if (!(size > 0.0f)) return Fail(GL_INVALID_VALUE);
    m_state.pointSize = size;
}

void CGlLayer::Scissor(int x, int y, int width, int height)
{
    if (width < 0 || height < 0) return Fail(GL_INVALID_VALUE);
    m_state.scissor[0] = x;
    m_state.scissor[1] = y;
    m_state.scissor[2] = width;
    m_state.scissor[3] = height;
}

void CGlLayer::Viewport(int x, int y, int width, int height)
{
    if (width < 0 || height < 0) return Fail(GL_INVALID_VALUE);
    // Kept here for the raster state and for placing wide lines, and in the stage for window
    // coordinates. The size is checked first so that the two copies cannot drift apart.
    m_state.viewport[0] = x;
    m_state.viewport[1] = y;
    m_state.viewport[2] = width;
    m_state.viewport[3] = height;
    m_stage.Viewport(x, y, width, height);
}

void CGlLayer::ClearColor(float r, float g, float b, float a)
{
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) m_state.clearColor[i] = std::clamp(c[i], 0.0f, 1.0f);
}

void CGlLayer::Clear(GLbitfield mask)
{
    // Primitives issued before the clear must reach the target before it; left in the batch, they
    // would be drawn over the cleared picture.
    Flush();
    m_target.Clear(mask, RasterState(false), m_state.clearColor);
}

void CGlLayer::PixelStore(GLenum name, int value)
{
    switch (name) {
    case GL_UNPACK_ALIGNMENT:
        if (value != 1 && value != 2 && value != 4 && value != 8) return Fail(GL_INVALID_VALUE);
        m_client.unpackAlignment = value;
        break;
    // Negative lengths and skips are taken as 0.
    case GL_UNPACK_ROW_LENGTH: m_client.unpackRowLength = std::max(value, 0); break;
    case GL_UNPACK_SKIP_ROWS: m_client.unpackSkipRows = std::max(value, 0); break;
    case GL_UNPACK_SKIP_PIXELS: m_client.unpackSkipPixels = std::max(value, 0); break;
    case GL_UNPACK_LSB_FIRST: m_client.unpackLsbFirst = value != 0; break;
    default: break;  // the pack side and the rest: nothing here reads them
    }
}

void CGlLayer::PixelZoom(float x, float y)
{
    m_state.zoom[0] = x;
    m_state.zoom[1] = y;
}

void CGlLayer::MatrixMode(GLenum mode)
{
    m_stage.MatrixMode(mode);
    // The stage reports a bad mode; the layer's copy changes just for the three modes the stage
    // accepts, so both hold the same one.
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION || mode == GL_TEXTURE) m_state.matrixMode = mode;
}

// A snapshot of the state a batch is drawn with. Point and line fields stay at their defaults for
// the emitters that need them to fill in, so a glLineWidth call between filled triangles does not
// split their batch. Culling is asked for by filled triangles alone.
SRasterState CGlLayer::RasterState(bool cull) const
{
    SRasterState s;
    std::copy(m_state.viewport, m_state.viewport + 4, s.viewport);
    s.blend = m_state.blend;
    s.blendSource = m_state.blendSource;
    s.blendDestination = m_state.blendDestination;
    s.depthTest = m_state.depthTest;
    s.scissorTest = m_state.scissorTest;
    std::copy(m_state.scissor, m_state.scissor + 4, s.scissor);
    s.cull = cull && m_state.cull;
    s.cullFace = m_state.cullFace;
    s.flat = m_state.shadeModel == GL_FLAT;
    return s;
}

// ---- Primitives ----

void CGlLayer::Begin(GLenum mode)
{
    if (m_inBegin) return Fail(GL_INVALID_OPERATION);
    // The primitive names run from GL_POINTS, which is 0, up to GL_POLYGON, so one comparison
    // covers them.
    if (mode > GL_POLYGON) return Fail(GL_INVALID_ENUM);
    m_inBegin = true;
    m_mode = mode;
    m_vertices.clear();
}

void CGlLayer::Color(float r, float g, float b, float a) { m_stage.Color(r, g, b, a); }
void CGlLayer::Normal(float x, float y, float z) { m_stage.Normal(x, y, z); }

// The vertex is transformed and lit now, with the matrices, colour and normal of this moment, so
// later changes affect later vertices only. Outside Begin and End it is ignored without an error.
void CGlLayer::Vertex(float x, float y, float z, float w)
{
    if (!m_inBegin) return;
    // A primitive far beyond any the renderer makes is drawn in parts
    // rather than held whole (points, lines and triangles lose nothing).
    m_vertices.push_back(m_stage.Process(x, y, z, w));
    // 3 * 65536 = 196608 divides by 2, 3 and 4, so the cut falls between whole lines, triangles or
    // quads. Strips, fans, loops and polygons share vertices across any cut and are therefore held
    // until End.
    if (m_vertices.size() >= 3 * 65536 && (m_mode == GL_POINTS || m_mode == GL_LINES || m_mode == GL_TRIANGLES ||
                                           m_mode == GL_QUADS)) {
        const GLenum mode = m_mode;
        End();
        Begin(mode);
    }
}

void CGlLayer::End()
{
    if (!m_inBegin) return Fail(GL_INVALID_OPERATION);
    m_inBegin = false;
    // AssembleFaces receives pointers into this vector, so it must stay unchanged until the faces
    // are emitted; it is cleared last.
    const std::vector<SStageVertex>& v = m_vertices;
    const int n = static_cast<int>(v.size());
    switch (m_mode) {
    case GL_POINTS:
        for (const SStageVertex& p : v) EmitPoint(p);
        break;
    case GL_LINES:
        // The loop conditions drop leftover vertices: five vertices make two lines here, and the
        // fifth is ignored.
        for (int i = 0; i + 1 < n; i += 2) EmitLine(v[i], v[i + 1]);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (int i = 0; i + 1 < n; ++i) EmitLine(v[i], v[i + 1]);
        // With two vertices the closing line would only retrace the first.
        if (m_mode == GL_LINE_LOOP && n > 2) EmitLine(v[n - 1], v[0]);
        break;
    case GL_TRIANGLES:
        for (int i = 0; i + 2 < n; i += 3) AssembleFaces({&v[i], &v[i + 1], &v[i + 2]});
        break;
    case GL_TRIANGLE_STRIP:
        for (int i = 0; i + 2 < n; ++i) {
            // Odd triangles swap their first two corners, or every second one would face the other
            // way. Four vertices give 0, 1, 2 and then 2, 1, 3.
            if (i % 2 == 0)
                AssembleFaces({&v[i], &v[i + 1], &v[i + 2]});
            else
                AssembleFaces({&v[i + 1], &v[i], &v[i + 2]});
        }
        break;
    case GL_TRIANGLE_FAN:
        for (int i = 1; i + 1 < n; ++i) AssembleFaces({&v[0], &v[i], &v[i + 1]});
        break;
    case GL_QUADS:
        for (int i = 0; i + 3 < n; i += 4) AssembleFaces({&v[i], &v[i + 1], &v[i + 2], &v[i + 3]});
        break;
    case GL_QUAD_STRIP:
        // The vertices come in pairs across the strip, so the last two are exchanged to walk round
        // the edge; 0, 1, 2, 3 would cross itself.
        for (int i = 0; i + 3 < n; i += 2) AssembleFaces({&v[i], &v[i + 1], &v[i + 3], &v[i + 2]});
        break;
    case GL_POLYGON:
        if (n >= 3) {
            std::vector<const SStageVertex*> corners;
            for (const SStageVertex& c : v) corners.push_back(&c);
            AssembleFaces(corners);
        }
        break;
    default: break;
    }
    m_vertices.clear();
}

// One polygon (corners in order): which way it faces in the window decides
// its polygon mode, and filled it becomes triangles that end in the vertex
// that flat shading takes (the last for triangles and quads, the first for a
// polygon).
void CGlLayer::AssembleFaces(const std::vector<const SStageVertex*>& p)
{
    const bool polygon = m_mode == GL_POLYGON;
    const int n = static_cast<int>(p.size());
    // With both sides filled, facing does not matter here: the target receives both colours and
    // the cull state.
    if (m_state.polygonFront == GL_FILL && m_state.polygonBack == GL_FILL) {
        if (n == 3) return EmitTriangle(*p[0], *p[1], *p[2]);
        if (n == 4 && !polygon) {
            EmitTriangle(*p[0], *p[1], *p[3]);
            EmitTriangle(*p[3], *p[1], *p[2]);
            return;
        }
        // A fan round the first corner, with each triangle rotated so that this corner comes last.
        // Rotation, unlike a swap, keeps the winding.
        for (int i = 1; i + 1 < n; ++i) EmitTriangle(*p[i], *p[i + 1], *p[0]);
        return;
    }
    // Facing from the signed area in window coordinates (counter-clockwise
    // is the front).
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const SStageVertex& a = *p[i];
        const SStageVertex& b = *p[(i + 1) % n];
        // Adds up twice the signed area. The corners (0, 0), (4, 0), (0, 3) give 12, a front face;
        // in reverse order they give -12. A polygon of no area counts as front.
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    const bool front = area >= 0.0;
    // Culling has to happen here because points and lines are emitted with it off. When cullFace
    // is GL_BACK and the polygon faces back, both sides of the comparison are false, so they match
    // and the polygon is dropped.
    if (m_state.cull && (m_state.cullFace == GL_FRONT_AND_BACK || (m_state.cullFace == GL_FRONT) == front)) return;
    const GLenum mode = front ? m_state.polygonFront : m_state.polygonBack;
    // The face's colours: a line or point of a back face shows the back colour.
    std::vector<SStageVertex> faced;
    faced.reserve(p.size());
    for (const SStageVertex* c : p) {
        // Works on copies, as neighbouring faces of a strip or fan share the same vertices and may
        // face the other way.
        faced.push_back(*c);
        if (!front) faced.back().front = c->back;
        // Flat shading gives all corners the same colour, so the choice of colour EmitLine makes
        // for itself alters nothing afterwards.
        if (m_state.shadeModel == GL_FLAT) faced.back().front = front ? p[polygon ? 0 : n - 1]->front : p[polygon ? 0 : n - 1]->back;
    }
    std::vector<const SStageVertex*> corners;
    for (const SStageVertex& c : faced) corners.push_back(&c);
    if (mode == GL_POINT) {
        for (const SStageVertex* c : corners) EmitPoint(*c);
    } else if (mode == GL_LINE) {
        // Each edge goes through EmitLine, so width and smoothing apply to outlines as they do to
        // plain lines.
        EmitPolygonOutline(corners, true);
    } else {
        for (int i = 1; i + 1 < n; ++i) EmitTriangle(*p[i], *p[i + 1], *p[0]);
    }
}

void CGlLayer::EmitPolygonOutline(const std::vector<const SStageVertex*>& corners, bool closed)
{
    const int n = static_cast<int>(corners.size());
    for (int i = 0; i + 1 < n; ++i) EmitLine(*corners[i], *corners[i + 1]);
    if (closed && n > 2) EmitLine(*corners[n - 1], *corners[0]);
}

void CGlLayer::Emit(EDrawKind kind, const SRasterState& state, const SDrawVertex* vertices, int count)
{
    // The old batch has to leave before its kind and state are overwritten below. Comparing with
    // the state of the last batch is enough to keep the drawing order.
    if (!m_batch.empty() && (kind != m_batchKind || !(state == m_batchState))) Flush();
    m_batchKind = kind;
    m_batchState = state;
    m_batch.insert(m_batch.end(), vertices, vertices + count);
    // Checked after a whole primitive has been added, so a batch never ends in the middle of one;
    // it may exceed 98304 vertices by a few.
    if (m_batch.size() >= 3 * 32768) Flush();
}

void CGlLayer::EmitTriangle(const SStageVertex& a, const SStageVertex& b, const SStageVertex& c)
{
    const SDrawVertex d[3] = {DrawVertex(a), DrawVertex(b), DrawVertex(c)};
    // Both colours travel with the corners, and the target chooses by facing.
    Emit(EDrawKind::Triangles, RasterState(true), d, 3);
}

float CGlLayer::PixelWidth(float width) const { return std::clamp(width, 1.0f, MaxLineWidth); }

void CGlLayer::EmitPoint(const SStageVertex& v)
{
    SRasterState s = RasterState(false);
    // Sizes below one pixel are drawn as one, and larger ones stop at MaxPointSize.
    s.pointSize = std::clamp(m_state.pointSize, 1.0f, MaxPointSize);
    // A smooth point no wider than a pixel is its pixel, as Mesa draws it.
    s.pointSmooth = m_state.pointSmooth && m_state.pointSize > 1.0f;
    // A single vertex has one colour, so shading is left out of the state and a change of shade
    // model does not split a batch of points.
    s.flat = false;
    const SDrawVertex d = DrawVertex(v, true);
    Emit(EDrawKind::Points, s, &d, 1);
}

// An aliased line one pixel wide goes to the target as a line; a wider one,
// and every smooth one, as the rectangle OpenGL rasterises for it (width
// across, centred on the segment; a smooth one a pixel wider on every side,
// each fragment weighted by its coverage), cut at the near plane first so
// that its corners can be placed in the window.
void CGlLayer::EmitLine(const SStageVertex& a, const SStageVertex& b)
{
    SRasterState s = RasterState(false);
    s.flat = false;
    SDrawVertex d[2] = {DrawVertex(a, true), DrawVertex(b, true)};
    // A flat line takes the colour of its second end. With that colour at both ends interpolation
    // has no effect, so s.flat can stay false.
    if (m_state.shadeModel == GL_FLAT) std::copy(d[1].front, d[1].front + 4, d[0].front);
    const float width = PixelWidth(m_state.lineWidth);
    const bool smooth = m_state.lineSmooth;
    if (width <= 1.0f && !smooth) {
        // The back slots were filled before flat shading could change the front, so they are
        // copied again.
        std::copy(d[0].front, d[0].front + 4, d[0].back);
        std::copy(d[1].front, d[1].front + 4, d[1].back);
        return Emit(EDrawKind::Lines, s, d, 2);
    }
    const auto distance = [](const SDrawVertex& v) { return v.clip[2] + v.clip[3]; };  // >= 0 inside the near plane
    float da = distance(d[0]), db = distance(d[1]);
    // Both ends are behind the near plane, so nothing of the segment can be seen.
    if (da < 0.0f && db < 0.0f) return;
    if (da < 0.0f || db < 0.0f) {
        // Where the segment meets the plane: with da = -1 and db = 3, t = -1 / -4 = 0.25, and the
        // distance there is -1 + 0.25 * 4 = 0. The end behind the plane is replaced by that point,
        // colour included.
        const float t = da / (da - db);
        SDrawVertex cut{};
        for (int i = 0; i < 4; ++i) {
            cut.clip[i] = d[0].clip[i] + t * (d[1].clip[i] - d[0].clip[i]);
            cut.front[i] = d[0].front[i] + t * (d[1].front[i] - d[0].front[i]);
        }
        (da < 0.0f ? d[0] : d[1]) = cut;
    }
    // At least 1, because the sizes are divided by below and an empty viewport would give a zero.
    const float vw = static_cast<float>(std::max(m_state.viewport[2], 1));
    const float vh = static_cast<float>(std::max(m_state.viewport[3], 1));
    // An end can still have w = 0 after the cut; the tiny value keeps the division finite.
    const float w0 = d[0].clip[3] > 0.0f ? d[0].clip[3] : 1e-6f;
    const float w1 = d[1].clip[3] > 0.0f ? d[1].clip[3] : 1e-6f;
    // Window coordinates of the ends.
    const float x0 = m_state.viewport[0] + (d[0].clip[0] / w0 + 1.0f) * 0.5f * vw;
    const float y0 = m_state.viewport[1] + (d[0].clip[1] / w0 + 1.0f) * 0.5f * vh;
    const float x1 = m_state.viewport[0] + (d[1].clip[0] / w1 + 1.0f) * 0.5f * vw;
    const float y1 = m_state.viewport[1] + (d[1].clip[1] / w1 + 1.0f) * 0.5f * vh;
    float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment without length has no direction to build a rectangle on, and NaN coordinates stop
    // here as well.
    if (!(length > 0.0f)) return;
    dx /= length;
    dy /= length;
    // A width of 3 reaches 1.5 pixels to each side, or 2.5 when smooth, which leaves room for the
    // edge to fade out.
    const float half = smooth ? width * 0.5f + 1.0f : width * 0.5f;
    const float extend = smooth ? 1.0f : 0.0f;
    // Across and along the segment, in normalised device units.
    const float ox = -dy * half * 2.0f / vw, oy = dx * half * 2.0f / vh;
    const float ax = dx * extend * 2.0f / vw, ay = dy * extend * 2.0f / vh;
    SDrawVertex q[4] = {d[0], d[0], d[1], d[1]};
    // Read together, the two tables go round the rectangle: start left, start right, end right,
    // end left, as seen along the segment.
    const float side[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const float end[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        const float w = i < 2 ? w0 : w1;
        // The later division by w cancels this factor, so the offset comes out the same number of
        // pixels however far away the end is.
        q[i].clip[0] += (side[i] * ox + end[i] * ax) * w;
        q[i].clip[1] += (side[i] * oy + end[i] * ay) * w;
        std::copy(q[i].front, q[i].front + 4, q[i].back);
        // All four corners carry the same two window positions, so interpolation leaves them
        // constant and a fragment can measure its distance from the segment.
        q[i].line[0] = x0;
        q[i].line[1] = y0;
        q[i].line[2] = x1;
        q[i].line[3] = y1;
    }
    s.lineSmooth = smooth;
    // As part of the compared state, the width also keeps lines of different widths in separate
    // batches.
    s.lineWidth = width;
    // Two triangles sharing the diagonal from q[0] to q[2]. Culling is off in this state, so their
    // winding does not matter.
    const SDrawVertex triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    Emit(EDrawKind::Triangles, s, triangles, 6);
}
