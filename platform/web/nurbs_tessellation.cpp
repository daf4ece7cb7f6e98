/*
 * Evaluates B-spline curves and surfaces and draws them as line strips. A curve is gathered
 * between BeginNurbsCurve and EndNurbsCurve: AddNurbsCurve copies positions or colours into the
 * object, and EndNurbsCurve chooses the sample counts from the matrices and viewport current at
 * that moment, then sends the points to callbacks or to OpenGL, as the mode says. Surfaces follow
 * the same begin, add, end order, but only their patch edges are drawn, straight to OpenGL
 * whatever the mode. Input that fails a check is dropped without a report.
 */
#include "platform/web/nurbs_tessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

// Properties and callbacks last until they are set again. Geometry is per curve or surface:
// hasColours and hasSurface say whether the stored arrays count, since old contents may still lie
// in them.
struct GLUnurbs {
    GLenum mode = GLU_NURBS_RENDERER;
    GLenum sampling = GLU_PATH_LENGTH;
    // The target length, in window pixels, of one line segment of a curve.
    float tolerance = 50.0f;
    // Segments per unit of the parameter, along s and along t, for surface outlines.
    float uStep = 100.0f, vStep = 100.0f;
    void* data = nullptr;
    void (*begin)(GLenum, void*) = nullptr;
    void (*vertex)(GLfloat*, void*) = nullptr;
    void (*colour)(GLfloat*, void*) = nullptr;
    void (*end)(void*) = nullptr;

    struct SCurve {
        std::vector<float> knots;
        std::vector<float> control;  // dimension values per point
        int dimension = 0;
        // 0 means that no curve is stored; EndNurbsCurve tests this.
        int order = 0;
    };
    SCurve position, colours;
    bool hasColours = false;
    bool inCurve = false;

    struct SSurface {
        std::vector<float> sKnots, tKnots;
        std::vector<float> control;  // s fastest, 3 values per point
        int sOrder = 0, tOrder = 0, sCount = 0, tCount = 0;
    } surface;
    bool hasSurface = false;
};

namespace {

using SPoint = std::array<double, 4>;

// de Boor's evaluation of a B-spline of order k at u, in the span
// knots[span] <= u < knots[span + 1].
SPoint Evaluate(const std::vector<float>& knots, int order, int dimension, int span, double u,
                const std::function<const float*(int)>& point)
{
    // Only the control points span - order + 1 to span affect this span: for order 4 and span 3,
    // points 0 to 3. The array is of fixed size, so order must not exceed MaxNurbsOrder, which
    // ValidCurve checks.
    std::array<SPoint, MaxNurbsOrder> d{};
    for (int j = 0; j < order; ++j) {
        const float* p = point(span - order + 1 + j);
        for (int c = 0; c < dimension; ++c) d[j][c] = p[c];
    }
    // Each round blends neighbours until d[order - 1] holds the result. j runs downwards so that
    // d[j - 1] still has the previous round's value. For order 2, knots 0 0 1 1, span 1 and u =
    // 0.25, a is 0.25 and the result is 0.75 of point 0 plus 0.25 of point 1.
    for (int r = 1; r < order; ++r)
        for (int j = order - 1; j >= r; --j) {
            const int i = span - order + 1 + j;
            const double left = knots[i], right = knots[i + order - r];
            // Coinciding knots would otherwise divide by zero.
            const double a = right > left ? (u - left) / (right - left) : 0.0;
            for (int c = 0; c < dimension; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
        }
    return d[order - 1];
}

// Twice the order in knots leaves at least order control points, as their number is knotCount -
// order: order 4 needs 8 knots and 4 points. The stride counts floats, not bytes.
bool ValidCurve(GLint knotCount, GLint order, GLint stride, int dimension)
{
    return order >= 2 && order <= MaxNurbsOrder && knotCount >= 2 * order && knotCount <= MaxNurbsKnots &&
           stride >= dimension;
}

// The window transformation current now, for sampling by path length.
struct SProjection {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    bool Window(const SPoint& p, double& x, double& y) const
    {
        double eye[4], clip[4];
        // OpenGL matrices are stored column by column, hence the steps of 4. The point's w is
        // taken as 1 and p[3] is not read.
        for (int r = 0; r < 4; ++r)
            eye[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                      projection[12 + r] * eye[3];
        // A point beside or behind the eye has no usable window position. The negated test also
        // catches NaN; x and y are then left unwritten.
        if (!(clip[3] > 0.0)) return false;
        // Maps -1..1 to the viewport: in one 800 wide starting at 0, the middle, 0, lands on 400.
        x = viewport[0] + (clip[0] / clip[3] + 1) * 0.5 * viewport[2];
        y = viewport[1] + (clip[1] / clip[3] + 1) * 0.5 * viewport[3];
        return true;
    }
};

SProjection CurrentProjection()
{
    SProjection p{};
    glGetDoublev(GL_MODELVIEW_MATRIX, p.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, p.projection);
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    return p;
}

// EmitBegin, EmitPoint and EmitEnd each look at the mode and skip callbacks that are not set.
void EmitBegin(GLUnurbs* n)
{
    if (n->mode == GLU_NURBS_TESSELLATOR) {
        if (n->begin) n->begin(GL_LINE_STRIP, n->data);
    } else {
        glBegin(GL_LINE_STRIP);
    }
}

void EmitPoint(GLUnurbs* n, const SPoint& p, const SPoint* colour)
{
    // The arrays given to the callbacks are local, so a callback has to copy what it wants to
    // keep.
    GLfloat v[4] = {static_cast<GLfloat>(p[0]), static_cast<GLfloat>(p[1]), static_cast<GLfloat>(p[2]), 1.0f};
    if (n->mode == GLU_NURBS_TESSELLATOR) {
        // The colour goes out ahead of its vertex, as glColor must precede glVertex to apply to
        // it.
        if (colour != nullptr && n->colour) {
            GLfloat c[4] = {static_cast<GLfloat>((*colour)[0]), static_cast<GLfloat>((*colour)[1]),
                            static_cast<GLfloat>((*colour)[2]), static_cast<GLfloat>((*colour)[3])};
            n->colour(c, n->data);
        }
        if (n->vertex) n->vertex(v, n->data);
    } else {
        if (colour != nullptr)
            glColor4f(static_cast<GLfloat>((*colour)[0]), static_cast<GLfloat>((*colour)[1]),
                      static_cast<GLfloat>((*colour)[2]), static_cast<GLfloat>((*colour)[3]));
        glVertex3fv(v);
    }
}

void EmitEnd(GLUnurbs* n)
{
    if (n->mode == GLU_NURBS_TESSELLATOR) {
        if (n->end) n->end(n->data);
    } else {
        glEnd();
    }
}

}  // namespace

GLUnurbs* NewNurbs() { return new GLUnurbs; }
void DeleteNurbs(GLUnurbs* n) { delete n; }

void SetNurbsProperty(GLUnurbs* n, GLenum property, GLfloat value)
{
    if (n == nullptr) return;
    switch (property) {
    // Enum values arrive as floats; GLU's are small enough to be held exactly.
    case GLU_NURBS_MODE: n->mode = static_cast<GLenum>(value); break;
    case GLU_SAMPLING_METHOD: n->sampling = static_cast<GLenum>(value); break;
    case GLU_SAMPLING_TOLERANCE:
        // A value that is zero, negative or NaN keeps the previous setting. The tolerance is a
        // divisor in EndNurbsCurve.
        if (value > 0.0f) n->tolerance = value;
        break;
    case GLU_U_STEP:
        if (value > 0.0f) n->uStep = value;
        break;
    case GLU_V_STEP:
        if (value > 0.0f) n->vStep = value;
        break;
    default: break;  // display mode: surfaces are outlined, curves are lines
    }
}

void SetNurbsCallback(GLUnurbs* n, GLenum which, _GLUfuncptr f)
{
    if (n == nullptr) return;
    switch (which) {
    // Only the _DATA callbacks are taken, with the user pointer as last argument. The function
    // must really have the type cast to here, since it is called through that type. A null f
    // removes the callback.
    case GLU_NURBS_BEGIN_DATA: n->begin = reinterpret_cast<void (*)(GLenum, void*)>(f); break;
    case GLU_NURBS_VERTEX_DATA: n->vertex = reinterpret_cast<void (*)(GLfloat*, void*)>(f); break;
    case GLU_NURBS_COLOR_DATA: n->colour = reinterpret_cast<void (*)(GLfloat*, void*)>(f); break;
    case GLU_NURBS_END_DATA: n->end = reinterpret_cast<void (*)(void*)>(f); break;
    default: break;
    }
}

void SetNurbsCallbackData(GLUnurbs* n, void* data)
{
    if (n != nullptr) n->data = data;
}

void BeginNurbsCurve(GLUnurbs* n)
{
    if (n == nullptr) return;
    n->inCurve = true;
    n->hasColours = false;
    // Sets the order back to 0, so a curve given no positions draws nothing.
    n->position = {};
}

void AddNurbsCurve(GLUnurbs* n, GLint knotCount, const GLfloat* knots, GLint stride, const GLfloat* control,
                   GLint order, GLenum type)
{
    if (n == nullptr || !n->inCurve || knots == nullptr || control == nullptr) return;
    const int dimension = type == GL_MAP1_VERTEX_3 ? 3 : type == GL_MAP1_COLOR_4 ? 4 : 0;
    if (dimension == 0 || !ValidCurve(knotCount, order, stride, dimension)) return;
    for (int i = 1; i < knotCount; ++i)
        if (!(knots[i] >= knots[i - 1])) return;  // GLU_NURBS_ERROR4: knots out of order
    // A second call of the same type within one curve replaces the first.
    GLUnurbs::SCurve& c = type == GL_MAP1_VERTEX_3 ? n->position : n->colours;
    c.knots.assign(knots, knots + knotCount);
    c.dimension = dimension;
    c.order = order;
    const int points = knotCount - order;
    c.control.resize(static_cast<std::size_t>(points) * dimension);
    // Packs the points tightly: with dimension 3 and stride 4, floats 0-2 and 4-6 of the input
    // become 0-5.
    for (int i = 0; i < points; ++i)
        for (int k = 0; k < dimension; ++k) c.control[i * dimension + k] = control[i * stride + k];
    if (type == GL_MAP1_COLOR_4) n->hasColours = true;
}

void EndNurbsCurve(GLUnurbs* n)
{
    if (n == nullptr || !n->inCurve) return;
    n->inCurve = false;
    const GLUnurbs::SCurve& c = n->position;
    if (c.order == 0) return;
    // Colours are evaluated with the position's span and parameter, which fits only if both have
    // the same knots and order. Otherwise the curve is drawn without them.
    const bool colours = n->hasColours && n->colours.knots == c.knots && n->colours.order == c.order;
    // Has to come before EmitBegin, as OpenGL does not allow glGet calls between glBegin and
    // glEnd.
    const SProjection window = CurrentProjection();
    const auto at = [](const GLUnurbs::SCurve& curve) {
        return [&curve](int i) { return curve.control.data() + static_cast<std::size_t>(i) * curve.dimension; };
    };
    const int points = static_cast<int>(c.control.size()) / c.dimension;
    EmitBegin(n);
    int samples = 0;
    bool first = true;
    // The curve is defined from knots[order - 1] to knots[points]. Eight knots of order 4 give 4
    // points and the single span 3.
    for (int span = c.order - 1; span < points; ++span) {
        const double u0 = c.knots[span], u1 = c.knots[span + 1];
        // Repeated knots make empty spans, which add no points.
        if (!(u1 > u0)) continue;
        // The span's length in the window from its control polygon.
        double length = 0.0, px = 0.0, py = 0.0;
        bool seen = true;
        for (int j = 0; j < c.order; ++j) {
            const float* p = at(c)(span - c.order + 1 + j);
            double x = 0.0, y = 0.0;
            seen = window.Window({p[0], p[1], p[2], 1.0}, x, y) && seen;
            if (j > 0) length += std::hypot(x - px, y - py);
            px = x;
            py = y;
        }
        // A length of 120 at tolerance 50 gives ceil(2.4) = 3 segments. If a control point has no
        // window position the length means nothing, and one segment is used.
        int steps = seen ? static_cast<int>(std::ceil(length / n->tolerance)) : 1;
        steps = std::clamp(steps, 1, 1 << 12);
        // Stops before a span that would pass the limit; the strip drawn so far is still closed by
        // EmitEnd.
        if (samples + steps > MaxNurbsSamples) break;
        samples += steps;
        // Later spans skip s = 0, the point that ended the span before. Two spans of 2 steps give
        // 3 + 2 = 5 points.
        for (int s = first ? 0 : 1; s <= steps; ++s) {
            // The last step takes u1 itself, so rounding cannot move the joint between spans.
            const double u = s == steps ? u1 : u0 + (u1 - u0) * s / steps;
            // The end of the last span is evaluated in that span.
            const SPoint p = Evaluate(c.knots, c.order, 3, span, u, at(c));
            if (colours) {
                const SPoint k = Evaluate(n->colours.knots, c.order, 4, span, u, at(n->colours));
                EmitPoint(n, p, &k);
            } else {
                EmitPoint(n, p, nullptr);
            }
        }
        first = false;
    }
    EmitEnd(n);
}

void BeginNurbsSurface(GLUnurbs* n)
{
    if (n != nullptr) n->hasSurface = false;
}

void AddNurbsSurface(GLUnurbs* n, GLint sKnotCount, const GLfloat* sKnots, GLint tKnotCount, const GLfloat* tKnots,
                     GLint sStride, GLint tStride, const GLfloat* control, GLint sOrder, GLint tOrder, GLenum type)
{
    if (n == nullptr || type != GL_MAP2_VERTEX_3 || sKnots == nullptr || tKnots == nullptr || control == nullptr)
        return;
    if (!ValidCurve(sKnotCount, sOrder, 3, 3) || !ValidCurve(tKnotCount, tOrder, 3, 3) || sStride < 3 || tStride < 3)
        return;
    GLUnurbs::SSurface& s = n->surface;
    s.sKnots.assign(sKnots, sKnots + sKnotCount);
    s.tKnots.assign(tKnots, tKnots + tKnotCount);
    s.sOrder = sOrder;
    s.tOrder = tOrder;
    s.sCount = sKnotCount - sOrder;
    s.tCount = tKnotCount - tOrder;
    if (static_cast<long long>(s.sCount) * s.tCount > MaxNurbsSamples) return;
    s.control.resize(static_cast<std::size_t>(s.sCount) * s.tCount * 3);
    // Repacks the points with s running fastest, whatever the caller's strides: with sCount 4, the
    // point i = 1, j = 2 is number 9 and starts at float 27.
    for (int j = 0; j < s.tCount; ++j)
        for (int i = 0; i < s.sCount; ++i)
            for (int k = 0; k < 3; ++k)
                s.control[(static_cast<std::size_t>(j) * s.sCount + i) * 3 + k] = control[j * tStride + i * sStride + k];
    n->hasSurface = true;
}

namespace {

// The surface's point at (u, v): along t through the columns' points at u.
SPoint SurfacePoint(const GLUnurbs::SSurface& s, int sSpan, double u, int tSpan, double v)
{
    // Evaluates the tOrder rows that affect tSpan at u, then treats the results as control points
    // of a curve in t.
    std::array<std::array<float, 3>, MaxNurbsOrder> column{};
    for (int j = 0; j < s.tOrder; ++j) {
        const int row = tSpan - s.tOrder + 1 + j;
        const SPoint p = Evaluate(s.sKnots, s.sOrder, 3, sSpan, u, [&](int i) {
            return s.control.data() + (static_cast<std::size_t>(row) * s.sCount + i) * 3;
        });
        column[j] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }
    // Evaluate asks for points by their index in the whole surface; the subtraction brings that to
    // 0..tOrder - 1 within column.
    return Evaluate(s.tKnots, s.tOrder, 3, tSpan, v, [&](int j) { return column[j - (tSpan - s.tOrder + 1)].data(); });
}

// The distinct knots inside the domain (the patches' edges) with the span
// each starts; the domain's end closes the last.
std::vector<std::pair<double, int>> PatchEdges(const std::vector<float>& knots, int order, int count)
{
    // For knots 0 0 0 1 2 2 2, order 3 and count 4, the result is (0, 2), (1, 3) and the closing
    // (2, 3).
    std::vector<std::pair<double, int>> edges;
    for (int span = order - 1; span < count; ++span)
        if (knots[span + 1] > knots[span]) edges.push_back({knots[span], span});
    // The end reuses the last non-empty span, because span count would need a control point past
    // the last.
    if (!edges.empty()) edges.push_back({knots[count], edges.back().second});
    return edges;
}

}  // namespace

void EndNurbsSurface(GLUnurbs* n)
{
    if (n == nullptr || !n->hasSurface) return;
    // A second call without a new surface draws nothing.
    n->hasSurface = false;
    const GLUnurbs::SSurface& s = n->surface;
    const auto sEdges = PatchEdges(s.sKnots, s.sOrder, s.sCount);
    const auto tEdges = PatchEdges(s.tKnots, s.tOrder, s.tCount);
    if (sEdges.size() < 2 || tEdges.size() < 2) return;
    // One budget covers all the outlines in both directions.
    int budget = MaxNurbsSamples;
    // One outline along each direction at every patch edge of the other.
    for (int direction = 0; direction < 2; ++direction) {
        // Direction 0 runs along s at each fixed t edge, direction 1 along t at each fixed s edge.
        const auto& across = direction == 0 ? tEdges : sEdges;
        const auto& along = direction == 0 ? sEdges : tEdges;
        const double step = direction == 0 ? n->uStep : n->vStep;
        for (std::size_t e = 0; e < across.size(); ++e) {
            const double fixed = across[e].first;
            const int fixedSpan = across[e].second;
            glBegin(GL_LINE_STRIP);
            // The last edge only closes the patch before it, so no span starts there.
            for (std::size_t p = 0; p + 1 < along.size(); ++p) {
                const double a = along[p].first, b = along[p + 1].first;
                const int span = along[p].second;
                // A patch from 0 to 0.5 with a step of 100 gets 50 segments, regardless of its
                // size in the window.
                const int steps = std::clamp(static_cast<int>(std::ceil((b - a) * step)), 1, 1 << 12);
                // Leaves only the patch loop, so glEnd still runs. The budget stays negative, so
                // the outlines after this one get no points.
                if ((budget -= steps) < 0) break;
                for (int k = p == 0 ? 0 : 1; k <= steps; ++k) {
                    const double t = k == steps ? b : a + (b - a) * k / steps;
                    const SPoint q = direction == 0 ? SurfacePoint(s, span, t, fixedSpan, fixed)
                                                    : SurfacePoint(s, fixedSpan, fixed, span, t);
                    glVertex3f(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]));
                }
            }
            glEnd();
        }
    }
}
