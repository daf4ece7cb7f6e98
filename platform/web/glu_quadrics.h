// GLU's quadrics (GLU 1.3: gluSphere, gluDisk, gluCylinder) for the web
// build's OpenGL layer, drawn into a sink of immediate-mode calls: the layer's
// own on the web, real OpenGL in the tests that hold them against Mesa's GLU.
// Outward normals, smooth (GLU_OUTSIDE, GLU_SMOOTH: the defaults, which the
// renderer keeps); the draw styles GLU_FILL and GLU_LINE (for the cylinder,
// the renderer's wireframe arrows, in the order and with the normals Mesa's
// GLU gives its lines).
#pragma once

#include <GL/gl.h>

class IQuadricSink {
public:
    virtual ~IQuadricSink() = default;
    virtual void Begin(GLenum mode) = 0;
    virtual void Normal(float x, float y, float z) = 0;
    virtual void Vertex(float x, float y, float z) = 0;
    virtual void End() = 0;
};

// At most this many slices (and stacks, loops) are drawn, as GLU caps them.
constexpr int MaxQuadricSlices = 239;

// Each returns false, drawing nothing, for the values GLU refuses
// (GLU_INVALID_VALUE): a negative radius or height, fewer than 2 slices or
// fewer than 1 stack or loop; and for a style it does not draw.
bool DrawQuadricSphere(IQuadricSink& sink, GLenum style, double radius, int slices, int stacks);
bool DrawQuadricDisk(IQuadricSink& sink, GLenum style, double inner, double outer, int slices, int loops);
bool DrawQuadricCylinder(IQuadricSink& sink, GLenum style, double base, double top, double height, int slices,
                         int stacks);
