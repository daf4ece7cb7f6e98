// glMaterial calls for SMaterial and the backdrop materials.
#include "render/gl_material.h"

#include <GL/gl.h>

// Makes only glMaterial calls, which OpenGL allows between glBegin and glEnd; DrawPointBodies
// relies on this to change material inside one batch of points, so no other kind of state call may
// be added here.
void ApplyMaterial(const SMaterial& material)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emission.data());
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 10);
}

const SMaterial& ContrastMaterial(bool reverseBackground)
{
    // Both are built once, on the first call, and the returned reference stays valid until program
    // exit.
    static const SMaterial light(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    static const SMaterial dark(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return reverseBackground ? dark : light;
}

const SMaterial& AxesMaterial()
{
    static const SMaterial axes(0.8f, 0.8f, 0.8f, 1.0f, 0.8f, 0.8f, 0.8f, 1.0f);
    return axes;
}
