/*
 * Builds spheres, disks and cylinders around the z axis as line strips, triangle fans and quad
 * strips, sent to the caller's sink. Each draw function checks its arguments before its first sink
 * call, caps the counts, and fills one table of sines and cosines that all rings of the shape
 * share, so neighbouring strips meet at identical vertices. x takes the sine and y the cosine, so
 * the index around the axis starts at +y and turns towards +x, clockwise seen from +z; the vertex
 * orders of the filled shapes depend on that. Nothing is kept between calls.
 */
#include "platform/web/glu_quadrics.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/portable_math.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// sin and cos of 2 pi i / slices for i = 0..slices, the last the same as the
// first so that a ring closes exactly.
struct SRing {
    std::vector<float> sin, cos;
    // Members are initialised in declaration order, so sin must stay declared before cos for
    // sin.size() to be slices + 1 here.
    explicit SRing(int slices) : sin(static_cast<std::size_t>(slices) + 1), cos(sin.size())
    {
        for (int i = 0; i < slices; ++i) {
            const double angle = 2.0 * Pi * i / slices;
            sin[i] = static_cast<float>(PortableSin(angle));
            cos[i] = static_cast<float>(PortableCos(angle));
        }
        sin[slices] = sin[0];
        cos[slices] = cos[0];
    }
};

}  // namespace

bool DrawQuadricSphere(IQuadricSink& sink, GLenum style, double radius, int slices, int stacks)
{
    // A radius of 0 passes, and puts all vertices at the origin.
    if (slices < 2 || stacks < 1 || radius < 0.0) return false;
    if (style != GLU_FILL && style != GLU_LINE) return false;
    // The cap comes before the tables are sized, so a request for 1000 slices allocates and draws
    // 239.
    slices = std::min(slices, MaxQuadricSlices);
    stacks = std::min(stacks, MaxQuadricSlices);
    const SRing around(slices);
    // Down the sphere: the unit sin and cos of pi j / stacks, exact at the poles.
    std::vector<float> s(static_cast<std::size_t>(stacks) + 1), c(s.size());
    for (int j = 0; j <= stacks; ++j) {
        const double angle = Pi * j / stacks;
        s[j] = static_cast<float>(PortableSin(angle));
        c[j] = static_cast<float>(PortableCos(angle));
    }
    // The computed sine of pi need not round to 0. Forcing the ends puts the pole points of all
    // slices on the axis, at one place.
    s[0] = s[stacks] = 0.0f;
    c[0] = 1.0f;
    c[stacks] = -1.0f;
    const float r = static_cast<float>(radius);
    // The normal is the point on the unit sphere, so it needs no division by the radius and holds
    // even when that is 0.
    auto point = [&](int i, int j) {
        sink.Normal(around.sin[i] * s[j], around.cos[i] * s[j], c[j]);
        sink.Vertex(r * s[j] * around.sin[i], r * s[j] * around.cos[i], r * c[j]);
    };

    if (style == GLU_LINE) {
        // Rows 0 and stacks are the poles, where a circle would shrink to a point, so they are
        // left out.
        for (int j = 1; j < stacks; ++j) {  // the circles of latitude
            sink.Begin(GL_LINE_STRIP);
            for (int i = 0; i <= slices; ++i) point(i, j);
            sink.End();
        }
        // Stops before i = slices, which would draw the first meridian again.
        for (int i = 0; i < slices; ++i) {  // the meridians, pole to pole
            sink.Begin(GL_LINE_STRIP);
            for (int j = 0; j <= stacks; ++j) point(i, j);
            sink.End();
        }
        return true;
    }
    // Filled: the caps as fans about the poles, the bands between as strips.
    int first = 0, last = stacks;
    // The fans need a ring between the poles. Two stacks give two fans sharing ring 1 and no
    // bands; four give fans on rings 1 and 3 with strips 1-2 and 2-3 between them.
    if (stacks >= 2) {
        first = 1;
        last = stacks - 1;
        sink.Normal(0.0f, 0.0f, 1.0f);
        sink.Begin(GL_TRIANGLE_FAN);
        sink.Vertex(0.0f, 0.0f, r);
        // Runs backwards so that the triangles are counter-clockwise seen from above; the lower
        // cap runs forwards, which is counter-clockwise seen from below.
        for (int i = slices; i >= 0; --i) point(i, 1);
        sink.End();
        sink.Normal(0.0f, 0.0f, -1.0f);
        sink.Begin(GL_TRIANGLE_FAN);
        sink.Vertex(0.0f, 0.0f, -r);
        for (int i = 0; i <= slices; ++i) point(i, stacks - 1);
        sink.End();
    }
    for (int j = first; j < last; ++j) {
        sink.Begin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            // The lower point goes first, which makes the quads counter-clockwise seen from
            // outside. Swapping the two would turn the faces inwards.
            point(i, j + 1);
            point(i, j);
        }
        sink.End();
    }
    return true;
}

bool DrawQuadricDisk(IQuadricSink& sink, GLenum style, double inner, double outer, int slices, int loops)
{
    if (slices < 2 || loops < 1 || inner < 0.0 || outer < 0.0 || outer < inner) return false;
    if (style != GLU_FILL && style != GLU_LINE) return false;
    slices = std::min(slices, MaxQuadricSlices);
    loops = std::min(loops, MaxQuadricSlices);
    const SRing around(slices);
    const double delta = outer - inner;
    auto vertex = [&](double radius, int i) {
        const float rr = static_cast<float>(radius);
        sink.Vertex(rr * around.sin[i], rr * around.cos[i], 0.0f);
    };
    // One normal serves the whole disk: it stays current for all vertices that follow, as in
    // OpenGL.
    sink.Normal(0.0f, 0.0f, 1.0f);

    if (style == GLU_LINE) {
        for (int j = 0; j <= loops; ++j) {  // the rings
            const double radius = inner + delta * j / loops;
            sink.Begin(GL_LINE_STRIP);
            for (int i = 0; i <= slices; ++i) vertex(radius, i);
            sink.End();
        }
        for (int i = 0; i < slices; ++i) {  // the spokes
            sink.Begin(GL_LINE_STRIP);
            for (int j = 0; j <= loops; ++j) vertex(inner + delta * j / loops, i);
            sink.End();
        }
        return true;
    }
    // Filled: rings of strips from the outside in, the innermost a fan when
    // the disk has no hole.
    int rings = loops;
    // The fan takes over the innermost loop. With outer 4 and 4 loops its radius is 4 - 4 * 3 / 4
    // = 1, and three strips cover 4-3, 3-2 and 2-1. With one loop the fan reaches the outer edge
    // and no strip is drawn.
    if (inner == 0.0) {
        rings = loops - 1;
        const double radius = outer - delta * (loops - 1) / loops;
        sink.Begin(GL_TRIANGLE_FAN);
        sink.Vertex(0.0f, 0.0f, 0.0f);
        for (int i = slices; i >= 0; --i) vertex(radius, i);
        sink.End();
    }
    for (int j = 0; j < rings; ++j) {
        // The same expression gives this strip's inner edge and the next one's outer edge, so the
        // two share exact vertices.
        const double low = outer - delta * j / loops;
        const double high = outer - delta * (j + 1) / loops;
        sink.Begin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            vertex(low, i);
            vertex(high, i);
        }
        sink.End();
    }
    return true;
}

bool DrawQuadricCylinder(IQuadricSink& sink, GLenum style, double base, double top, double height, int slices,
                         int stacks)
{
    if (slices < 2 || stacks < 1 || base < 0.0 || top < 0.0 || height < 0.0) return false;
    if (style != GLU_FILL && style != GLU_LINE) return false;
    slices = std::min(slices, MaxQuadricSlices);
    stacks = std::min(stacks, MaxQuadricSlices);
    const SRing around(slices);
    const double delta = base - top;
    const double length = std::sqrt(delta * delta + height * height);
    // Happens when base equals top and height is 0. The arguments are valid, so the result is
    // true, and the divisions below are avoided.
    if (length == 0.0) return true;  // nothing to draw
    // The normal is perpendicular to the slanted side. For base 3, top 0 and height 4, length is
    // 5, so z is 0.6 and the part across the axis 0.8: a shape narrowing upwards has normals
    // tilted upwards.
    const float zNormal = static_cast<float>(delta / length);
    const float xyNormal = static_cast<float>(height / length);
    auto point = [&](int i, int j) {
        const float radius = static_cast<float>(base - delta * j / stacks);
        sink.Normal(xyNormal * around.sin[i], xyNormal * around.cos[i], zNormal);
        sink.Vertex(radius * around.sin[i], radius * around.cos[i], static_cast<float>(height * j / stacks));
    };

    if (style == GLU_LINE) {
        // As Mesa's GLU draws them (seen through feedback): a circle at every
        // stack's edge, the inner ones first, then the base and the top; then
        // a line along every slice's edge, whose normals lie across the axis.
        auto circle = [&](int j) {
            sink.Begin(GL_LINE_STRIP);
            for (int i = 0; i <= slices; ++i) point(i, j);
            sink.End();
        };
        for (int j = 1; j < stacks; ++j) circle(j);
        circle(0);
        circle(stacks);
        for (int i = 0; i < slices; ++i) {
            sink.Begin(GL_LINE_STRIP);
            for (int j = 0; j <= stacks; ++j) {
                // Repeats the arithmetic of point because the normal differs: z is 0 and xyNormal
                // is not rescaled, so on the 3, 0, 4 cone these normals have length 0.8.
                const float radius = static_cast<float>(base - delta * j / stacks);
                sink.Normal(xyNormal * around.sin[i], xyNormal * around.cos[i], 0.0f);
                sink.Vertex(radius * around.sin[i], radius * around.cos[i], static_cast<float>(height * j / stacks));
            }
            sink.End();
        }
        return true;
    }
    // Only the side is drawn; the ends stay open. Here j + 1 is the upper edge, unlike in the
    // sphere, so j goes first to keep the outside counter-clockwise.
    for (int j = 0; j < stacks; ++j) {
        sink.Begin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            point(i, j);
            point(i, j + 1);
        }
        sink.End();
    }
    return true;
}
