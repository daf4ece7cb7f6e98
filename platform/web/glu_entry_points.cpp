// The GLU the renderer calls, for the web build: the projections and the
// camera (GLU 1.3's gluPerspective, gluLookAt, gluOrtho2D), quadric objects
// drawing through glu_quadrics, and NURBS objects (nurbs_tessellation).
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "platform/web/glu_quadrics.h"
#include "platform/web/nurbs_tessellation.h"

// The style is read at each draw call, so a change affects only the shapes drawn after it.
struct GLUquadric {
    GLenum style = GLU_FILL;
};

namespace {

// The quadrics' calls go through the OpenGL entry points, so that a display
// list being compiled keeps them.
class CGlSink : public IQuadricSink {
public:
    void Begin(GLenum mode) override { glBegin(mode); }
    void Normal(float x, float y, float z) override { glNormal3f(x, y, z); }
    void Vertex(float x, float y, float z) override { glVertex3f(x, y, z); }
    void End() override { glEnd(); }
};

}  // namespace

extern "C" {

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    // Half the angle, in radians: a fovy of 90 gives pi / 4, whose cotangent is 1.
    const double radians = fovy / 2 * M_PI / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // Each of these three is a divisor below; returning early leaves the current matrix as it was.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    // Stored column by column, as glMultMatrixd reads it. m[11] copies -z into w for the
    // perspective divide, and m[10] and m[14] send zNear to -1 and zFar to 1. With zNear 1 and
    // zFar 3 they are -2 and -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3 gives (6 - 3) / 3 = 1.
    GLdouble m[16] = {};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    double f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    double up[3] = {upX, upY, upZ};
    const auto normalise = [](double* v) {
        const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero vector stays zero instead of turning into NaNs.
        if (r == 0.0) return;
        for (int i = 0; i < 3; ++i) v[i] /= r;
    };
    const auto cross = [](const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    normalise(f);
    double s[3], u[3];
    cross(f, up, s);
    normalise(s);
    // s and f are perpendicular unit vectors by now, so u has unit length without normalising. The
    // caller's up need not be perpendicular to the view, only not parallel to it.
    cross(s, f, u);
    // The rows of the rotation are s, u and -f, written here column by column, so the view
    // direction ends up along -z.
    GLdouble m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glMultMatrixd(m);
    // Both calls multiply on the right, so this later one acts on vertices first: the eye moves to
    // the origin, then the rotation applies.
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    glOrtho(left, right, bottom, top, -1, 1);
}

// The caller owns the object until it passes it to gluDeleteQuadric.
GLUquadric* gluNewQuadric() { return new GLUquadric; }
void gluDeleteQuadric(GLUquadric* q) { delete q; }
void gluQuadricDrawStyle(GLUquadric* q, GLenum style)
{
    // Stored unchecked: a style other than fill or line makes the draw functions return false with
    // nothing drawn.
    if (q != nullptr) q->style = style;
}
void gluSphere(GLUquadric* q, GLdouble radius, GLint slices, GLint stacks)
{
    CGlSink sink;
    // The result is dropped, so refused values draw nothing and raise no error.
    if (q != nullptr) DrawQuadricSphere(sink, q->style, radius, slices, stacks);
}
void gluDisk(GLUquadric* q, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    CGlSink sink;
    if (q != nullptr) DrawQuadricDisk(sink, q->style, inner, outer, slices, loops);
}
void gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks)
{
    CGlSink sink;
    if (q != nullptr) DrawQuadricCylinder(sink, q->style, base, top, height, slices, stacks);
}

GLUnurbs* gluNewNurbsRenderer() { return NewNurbs(); }
void gluDeleteNurbsRenderer(GLUnurbs* n) { DeleteNurbs(n); }
void gluNurbsProperty(GLUnurbs* n, GLenum property, GLfloat value) { SetNurbsProperty(n, property, value); }
void gluNurbsCallback(GLUnurbs* n, GLenum which, _GLUfuncptr f) { SetNurbsCallback(n, which, f); }
void gluNurbsCallbackData(GLUnurbs* n, GLvoid* data) { SetNurbsCallbackData(n, data); }
void gluBeginCurve(GLUnurbs* n) { BeginNurbsCurve(n); }
void gluEndCurve(GLUnurbs* n) { EndNurbsCurve(n); }
void gluNurbsCurve(GLUnurbs* n, GLint knotCount, GLfloat* knots, GLint stride, GLfloat* control, GLint order,
                   GLenum type)
{
    // The knots and control points are copied during this call, so the caller's arrays need not
    // outlive it.
    AddNurbsCurve(n, knotCount, knots, stride, control, order, type);
}
void gluBeginSurface(GLUnurbs* n) { BeginNurbsSurface(n); }
void gluEndSurface(GLUnurbs* n) { EndNurbsSurface(n); }
void gluNurbsSurface(GLUnurbs* n, GLint sKnotCount, GLfloat* sKnots, GLint tKnotCount, GLfloat* tKnots,
                     GLint sStride, GLint tStride, GLfloat* control, GLint sOrder, GLint tOrder, GLenum type)
{
    AddNurbsSurface(n, sKnotCount, sKnots, tKnotCount, tKnots, sStride, tStride, control, sOrder, tOrder, type);
}

}  // extern "C"
