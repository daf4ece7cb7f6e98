// GLU's NURBS objects for the web build (GLU 1.3, section 7): curves of
// vertices and colours, and surfaces of vertices. A curve is sampled by path
// length (GLU_PATH_LENGTH: no segment longer than the sampling tolerance in
// window pixels, under the matrices current at gluBeginCurve) and handed
// back through the tessellator's callbacks as a line strip, or drawn with
// OpenGL. A surface is drawn as GLU_OUTLINE_PATCH draws it (the boundaries
// of its patches) with GLU_DOMAIN_DISTANCE sampling (u_step, v_step samples
// per unit of the parameter).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

// Bounds of what one object takes, so that no file sizes work without end.
inline constexpr int MaxNurbsKnots = 1 << 16;
inline constexpr int MaxNurbsOrder = 8;
inline constexpr int MaxNurbsSamples = 1 << 20;

GLUnurbs* NewNurbs();
void DeleteNurbs(GLUnurbs* nurbs);
void SetNurbsProperty(GLUnurbs* nurbs, GLenum property, GLfloat value);
void SetNurbsCallback(GLUnurbs* nurbs, GLenum which, _GLUfuncptr function);
void SetNurbsCallbackData(GLUnurbs* nurbs, void* data);
void BeginNurbsCurve(GLUnurbs* nurbs);
void AddNurbsCurve(GLUnurbs* nurbs, GLint knotCount, const GLfloat* knots, GLint stride, const GLfloat* control,
                   GLint order, GLenum type);
void EndNurbsCurve(GLUnurbs* nurbs);
void BeginNurbsSurface(GLUnurbs* nurbs);
void AddNurbsSurface(GLUnurbs* nurbs, GLint sKnotCount, const GLfloat* sKnots, GLint tKnotCount,
                     const GLfloat* tKnots, GLint sStride, GLint tStride, const GLfloat* control, GLint sOrder,
                     GLint tOrder, GLenum type);
void EndNurbsSurface(GLUnurbs* nurbs);
