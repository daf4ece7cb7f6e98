// Picture copies inside the drawing buffer.
#include "render/picture_copy.h"

#include <GL/gl.h>
#include <GL/glu.h>

// Copies a rectangle of pixels within the drawing buffer by setting up a one-to-one pixel
// projection over the surface, switching off the tests that could alter or drop fragments, and
// restoring both matrices and the saved attributes afterwards.
void CopyPicture(const SViewportRect& from, const SViewportRect& to, const SViewportRect& surface)
{
    const int width = from.right - from.left, height = from.bottom - from.top;
    const int surfaceWidth = surface.right - surface.left, surfaceHeight = surface.bottom - surface.top;
    if (width <= 0 || height <= 0 || surfaceWidth <= 0 || surfaceHeight <= 0) return;
    if (to.right - to.left != width || to.bottom - to.top != height) return;

    // These groups cover what changes below: the disabled states, the viewport, the raster
    // position and the pixel zoom.
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT);
    // Window coordinates: the raster position lands on the target's
    // bottom-left pixel, and the fragments pass straight to the buffer.
    glViewport(0, 0, surfaceWidth, surfaceHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, surfaceWidth, 0.0, surfaceHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (const GLenum state : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_LIGHTING, GL_TEXTURE_2D,
                               GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_DITHER})
        glDisable(state);
    glPixelZoom(1.0f, 1.0f);
    // Rectangles count y downwards and OpenGL upwards, so bottom edges are subtracted: on a
    // surface 100 high, a target with bottom 40 starts at row 60.
    glRasterPos2i(to.left - surface.left, surface.bottom - to.bottom);
    glCopyPixels(from.left - surface.left, surface.bottom - from.bottom, width, height, GL_COLOR);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
