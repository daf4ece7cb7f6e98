// The OpenGL 1.x entry points the renderer calls, for the web build: each
// goes to the page's CGlLayer, through its display-list recording where
// OpenGL compiles the call into a list.
#include <GL/gl.h>

#include <array>

#include "platform/web/gl_layer.h"
#include "platform/web/web_gl_context.h"

namespace {

// Looked up on each call, and again inside the lambdas below, so a recorded command asks for the
// current layer when it runs and holds no reference to an earlier one.
CGlLayer& L() { return CurrentGlLayer(); }

// Copies n values, at most 4, and leaves the rest 0. Having the values in an array of their own
// lets a recorded command outlive the caller's pointer.
std::array<float, 4> Four(const GLfloat* v, int n)
{
    std::array<float, 4> a{0, 0, 0, 0};
    for (int i = 0; i < n; ++i) a[i] = v[i];
    return a;
}

// How many values a light, material or light-model parameter has.
int LightValues(GLenum name)
{
    // The count limits how far the caller's array is read: taking four values for a shininess
    // would run past a single float. Unknown names count as one value and are refused later by the
    // stage.
    switch (name) {
    case GL_POSITION:
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT: return 4;
    case GL_SPOT_DIRECTION: return 3;
    default: return 1;
    }
}

}  // namespace

extern "C" {

// The pattern for calls that a display list can hold: the arguments are captured by value in a
// command, and Do gets the command instead of the layer being called directly. Nothing captured
// may point into the caller's memory, since the command may run long after the call returns.
void glEnable(GLenum cap) { L().Do([=] { L().Enable(cap, true); }); }
void glDisable(GLenum cap) { L().Do([=] { L().Enable(cap, false); }); }
void glBlendFunc(GLenum s, GLenum d) { L().Do([=] { L().BlendFunc(s, d); }); }
void glShadeModel(GLenum mode) { L().Do([=] { L().ShadeModel(mode); }); }
void glPolygonMode(GLenum face, GLenum mode) { L().Do([=] { L().PolygonMode(face, mode); }); }
void glCullFace(GLenum face) { L().Do([=] { L().CullFace(face); }); }
void glLineWidth(GLfloat w) { L().Do([=] { L().LineWidth(w); }); }
void glPointSize(GLfloat s) { L().Do([=] { L().PointSize(s); }); }
void glScissor(GLint x, GLint y, GLsizei w, GLsizei h) { L().Do([=] { L().Scissor(x, y, w, h); }); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { L().Do([=] { L().Viewport(x, y, w, h); }); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { L().Do([=] { L().ClearColor(r, g, b, a); }); }
void glClear(GLbitfield mask) { L().Do([=] { L().Clear(mask); }); }
// Sets client state, which OpenGL does not compile into lists, so it takes effect at once even
// while a list is open.
void glPixelStorei(GLenum name, GLint value) { L().PixelStore(name, value); }
void glPixelZoom(GLfloat x, GLfloat y) { L().Do([=] { L().PixelZoom(x, y); }); }
// Both calls only hand the waiting batch to the target, and neither is recorded.
void glFinish() { L().Flush(); }
void glFlush() { L().Flush(); }
// The queries return something to the caller, so they have to run now and cannot be put into a
// list.
GLenum glGetError() { return L().TakeError(); }
GLboolean glIsEnabled(GLenum cap) { return L().IsEnabled(cap) ? GL_TRUE : GL_FALSE; }
void glGetIntegerv(GLenum name, GLint* v) { L().GetIntegers(name, v); }
void glGetDoublev(GLenum name, GLdouble* v) { L().GetDoubles(name, v); }
const GLubyte* glGetString(GLenum name) { return L().GetString(name); }

void glMatrixMode(GLenum mode) { L().Do([=] { L().MatrixMode(mode); }); }
void glLoadIdentity() { L().Do([] { L().Stage().LoadIdentity(); }); }
void glPushMatrix() { L().Do([] { L().Stage().PushMatrix(); }); }
void glPopMatrix() { L().Do([] { L().Stage().PopMatrix(); }); }
void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    // The stage works in float, so doubles are narrowed once, before the capture, and a replay
    // repeats no conversion.
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    L().Do([=] { L().Stage().Translate(fx, fy, fz); });
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { L().Do([=] { L().Stage().Translate(x, y, z); }); }
void glRotated(GLdouble a, GLdouble x, GLdouble y, GLdouble z)
{
    const float fa = static_cast<float>(a), fx = static_cast<float>(x), fy = static_cast<float>(y),
                fz = static_cast<float>(z);
    L().Do([=] { L().Stage().Rotate(fa, fx, fy, fz); });
}
void glScaled(GLdouble x, GLdouble y, GLdouble z)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    L().Do([=] { L().Stage().Scale(fx, fy, fz); });
}
void glMultMatrixd(const GLdouble* m)
{
    // The sixteen values are copied out of the caller's array, column-major as they came. The
    // lambda holds its own copy of f, and f.data() points into that copy when the command runs.
    std::array<float, 16> f{};
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
    L().Do([=] { L().Stage().MultMatrix(f.data()); });
}
void glLoadMatrixd(const GLdouble* m)
{
    std::array<float, 16> f{};
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
    L().Do([=] { L().Stage().LoadMatrix(f.data()); });
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    // The bounds stay double, because the stage divides by their differences and rounds to float
    // only at the end.
    L().Do([=] { L().Stage().Ortho(l, r, b, t, n, f); });
}
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    L().Do([=] { L().Stage().Frustum(l, r, b, t, n, f); });
}

void glLightfv(GLenum light, GLenum name, const GLfloat* v)
{
    // The values are read here, outside the command, because v need only be valid during this
    // call.
    const std::array<float, 4> a = Four(v, LightValues(name));
    L().Do([=] { L().Stage().Light(light, name, a.data()); });
}
void glLightModelfv(GLenum name, const GLfloat* v)
{
    const std::array<float, 4> a = Four(v, LightValues(name));
    L().Do([=] { L().Stage().LightModel(name, a.data()); });
}
void glLightModeli(GLenum name, GLint value)
{
    // Four elements although one is given: for GL_LIGHT_MODEL_AMBIENT the function called next
    // reads four.
    const float v[4] = {static_cast<float>(value), 0, 0, 0};
    glLightModelfv(name, v);
}
void glMaterialfv(GLenum face, GLenum name, const GLfloat* v)
{
    const std::array<float, 4> a = Four(v, LightValues(name));
    L().Do([=] { L().Stage().Material(face, name, a.data()); });
}
void glMateriali(GLenum face, GLenum name, GLint value)
{
    // Padded to four for the same reason as in glLightModeli, since the colour names read four
    // values.
    const float v[4] = {static_cast<float>(value), 0, 0, 0};
    glMaterialfv(face, name, v);
}
void glColorMaterial(GLenum face, GLenum mode) { L().Do([=] { L().Stage().ColorMaterial(face, mode); }); }

void glBegin(GLenum mode) { L().Do([=] { L().Begin(mode); }); }
void glEnd() { L().Do([] { L().End(); }); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    L().Do([=] { L().Vertex(fx, fy, fz); });
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { L().Do([=] { L().Vertex(x, y, z); }); }
// Reads the array now and passes plain values on, so recording happens once, in glVertex3f.
void glVertex3fv(const GLfloat* v) { glVertex3f(v[0], v[1], v[2]); }
void glVertex3iv(const GLint* v)
{
    const float x = static_cast<float>(v[0]), y = static_cast<float>(v[1]), z = static_cast<float>(v[2]);
    L().Do([=] { L().Vertex(x, y, z); });
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { L().Do([=] { L().Normal(x, y, z); }); }
void glNormal3fv(const GLfloat* v) { glNormal3f(v[0], v[1], v[2]); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { L().Do([=] { L().Color(r, g, b, a); }); }
void glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }
// A colour without alpha is opaque.
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1.0f); }

// Array enables and pointers are client state: they go straight to the layer and take effect even
// while a list is being compiled.
void glEnableClientState(GLenum array) { L().EnableClientState(array, true); }
void glDisableClientState(GLenum array) { L().EnableClientState(array, false); }
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) { L().VertexPointer(size, type, stride, p); }
void glColorPointer(GLint size, GLenum type, GLsizei stride, const void* p) { L().ColorPointer(size, type, stride, p); }
// Passed on without Do, because the arrays and indices lie in the caller's memory and a command
// that kept just their addresses could find other data when a list runs.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) { L().DrawArrays(mode, first, count); }
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    L().DrawElements(mode, count, type, indices);
}

// Creating, deleting, opening and closing lists act at once; they manage lists and are not
// themselves part of one.
GLuint glGenLists(GLsizei range) { return L().GenLists(range); }
void glDeleteLists(GLuint list, GLsizei range) { L().DeleteLists(list, range); }
void glNewList(GLuint list, GLenum mode) { L().NewList(list, mode); }
void glEndList() { L().EndList(); }
// Recorded by number, so one list can call another, and the number is looked up when the outer
// list runs.
void glCallList(GLuint list) { L().Do([=] { L().CallList(list); }); }

void glPushAttrib(GLbitfield mask) { L().Do([=] { L().PushAttrib(mask); }); }
void glPopAttrib() { L().Do([] { L().PopAttrib(); }); }
void glPushClientAttrib(GLbitfield mask) { L().PushClientAttrib(mask); }
void glPopClientAttrib() { L().PopClientAttrib(); }

void glRasterPos2i(GLint x, GLint y)
{
    // The integer form has no depth, so z is 0.
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    L().Do([=] { L().RasterPos(fx, fy, 0.0f); });
}
void glRasterPos3d(GLdouble x, GLdouble y, GLdouble z)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    L().Do([=] { L().RasterPos(fx, fy, fz); });
}
void glBitmap(GLsizei w, GLsizei h, GLfloat xo, GLfloat yo, GLfloat xm, GLfloat ym, const GLubyte* bits)
{
    // The bits are unpacked before recording, under the pixel-store settings of this moment. A
    // later glPixelStorei or a change to the caller's buffer therefore does not alter a bitmap
    // already in a list.
    const std::vector<GLubyte> rows = L().UnpackBitmap(w, h, bits);
    L().Do([=] { L().Bitmap(w, h, xo, yo, xm, ym, rows); });
}
void glCopyPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum type)
{
    // Just the rectangle is captured, so a list copies whatever pixels are there when it runs.
    L().Do([=] { L().CopyPixels(x, y, w, h, type); });
}

}  // extern "C"
