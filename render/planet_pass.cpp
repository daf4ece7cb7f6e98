// Planets, lights and test particles.
#include "render/planet_pass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "render/frame_context.h"
#include "render/gl_material.h"
#include "render/pixel_size.h"
#include "render/reference_frame_gl.h"
#include "render/sphere_detail.h"
#include "render/trails.h"
#include "render/vectors.h"

namespace {

// Ring radii as multiples of the sphere radius: inner, outer.
constexpr double RingRadii[5][2] = {{1.5, 1.6}, {1.65, 2.2}, {2.25, 2.4}, {2.45, 2.6}, {2.7, 3.2}};

// Slices and loops of ring k: 35 and 10; for a sphere of known projected
// radius (pixels, not negative) in a filled drawing, only as many slices as
// the outline needs and loops no wider than two pixels.
void RingTessellation(int k, double projectedRadius, int& slices, int& loops)
{
    const auto& ring = RingRadii[k];
    slices = 35;
    loops = 10;
    if (projectedRadius >= 0.0) {
        slices = std::min(slices, SlicesForOutline(ring[1] * projectedRadius));
        const double bandPixels = (ring[1] - ring[0]) * projectedRadius;
        loops = std::min(loops, std::max(1, static_cast<int>(std::ceil(bandPixels / 2.0))));
    }
}

int RiddenPlanet(const SViewControls& view)
{
    return view.LookFromOption == 2 ? view.LookFromPlanet : -1;
}

// Draws body `first` and the bodies after it that are drawn as points (not
// light sources), as DrawBody draws each, with one glBegin for all: a body
// in another material than the one before it sets its material between
// glBegin and glEnd, which OpenGL applies from that vertex on. Bodies
// skip(k) leaves out are passed over. Returns the index after the last one
// drawn.
template <typename Bodies, typename Skip>
int DrawPointBodies(const Bodies& bodies, int count, int first, Skip skip, const SDrawingSettings& drawing,
                    const CReferenceFrameHelper& frames, double pixelScale)
{
    const SMaterial* material = &bodies[first].Color;
    const double s = drawing.EffectiveScale;
    glPushMatrix();
    ApplyLatestToMatrix(frames);
    ApplyMaterial(*material);
    glPushAttrib(GL_POINT_BIT);
    glPointSize(ScaledPixelSize(drawing.RadiiScalingFactor, pixelScale));
    glBegin(GL_POINTS);
    int next = first;
    for (; next < count; ++next) {
        if (skip(next)) continue;
        const CPlanet& body = bodies[next];
        if (!body.DrawAsPoint || body.LightSource) break;
        if (!(body.Color == *material)) {
            material = &body.Color;
            ApplyMaterial(*material);
        }
        const CVector3D p = body.CurrentPosition() * s;
        glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    glPopAttrib();
    glPopMatrix();
    return next;
}

}  // namespace

SSphereTessellation SphereTessellation(double sphereResolution)
{
    double h = sphereResolution * 50.0 / 100.0;
    if (!(h >= 0.0)) h = 0.0;      // negative and NaN
    if (h > 100.0) h = 100.0;      // twice the top of the 0..100 scale
    return {static_cast<int>(h + 3.0), static_cast<int>(h + 2.0)};
}

int SetUpLights(const CPlanetArray& planets, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames)
{
    static const GLfloat grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const double s = drawing.EffectiveScale;
    int n = 0;
    for (const CPlanet& planet : planets) {
        if (n >= 4) break;
        if (!planet.LightSource) continue;
        const GLenum light = static_cast<GLenum>(GL_LIGHT1 + n);
        // The lamp sits where its planet is drawn.
        CVector3D p = planet.CurrentPosition() * s;
        frames.ApplyLatestToPoint(p);
        const GLfloat position[4] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                                     1.0f};
        glLightfv(light, GL_DIFFUSE, grey);
        glLightfv(light, GL_SPECULAR, grey);
        glLightfv(light, GL_POSITION, position);
        glEnable(light);
        ++n;
    }
    return n;
}

void DrawPlanetArray(const CPlanetArray& planets, const SDrawingSettings& drawing, const SViewControls& view,
                     const CVector3D& eye, const CReferenceFrameHelper& frames, SFrameContext& frame)
{
    const int ridden = RiddenPlanet(view);
    const int count = static_cast<int>(planets.GetSize());

    glPushAttrib(GL_LIGHTING_BIT);
    SetUpLights(planets, drawing, frames);
    const float a = static_cast<float>(drawing.LightingAmbient);
    const GLfloat ambient[4] = {a, a, a, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const auto notLitByOthers = [&](int k) { return k == ridden || planets[k].LightSource; };
    for (int i = 0; i < count;) {
        if (notLitByOthers(i)) {
            ++i;
        } else if (planets[i].DrawAsPoint) {
            i = DrawPointBodies(planets, count, i, notLitByOthers, drawing, frames, frame.PixelScale);
        } else {
            DrawBody(planets[i], drawing, frames, i == drawing.SelectedPlanet, frame);
            ++i;
        }
    }
    glPopAttrib();

    glPushAttrib(GL_LIGHTING_BIT);
    static const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static const GLfloat headlight[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat eyePosition[4] = {static_cast<float>(eye.x), static_cast<float>(eye.y),
                                    static_cast<float>(eye.z), 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT5, GL_DIFFUSE, headlight);
    glLightfv(GL_LIGHT5, GL_POSITION, eyePosition);
    glEnable(GL_LIGHT5);
    for (int i = 0; i < count; ++i) {
        if (i == ridden) continue;
        if (planets[i].LightSource) DrawBody(planets[i], drawing, frames, i == drawing.SelectedPlanet, frame);
        if (!planets[i].Locked) DrawPlanetVectors(planets[i], drawing, frames, frame.Shapes);
    }
    glPopAttrib();

    if (drawing.TrailLength != 0) DrawPlanetTrails(planets, ridden, drawing, frames, frame);
}

void DrawTestParticleSet(const CTestParticleSet& set, const SDrawingSettings& drawing, const CVector3D& eye,
                         const CReferenceFrameHelper& frames, SFrameContext& frame)
{
    (void)eye;  // particles have no headlight or vectors
    const int count = static_cast<int>(set.GetSize());
    const auto none = [](int) { return false; };
    for (int i = 0; i < count;) {
        if (set[i].DrawAsPoint && !set[i].LightSource) {
            i = DrawPointBodies(set, count, i, none, drawing, frames, frame.PixelScale);
        } else {
            DrawBody(set[i], drawing, frames, i == drawing.SelectedPlanet, frame);
            ++i;
        }
    }
}

void DrawBody(const CPlanet& body, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
              bool selected, SFrameContext& frame)
{
    glPushMatrix();
    ApplyLatestToMatrix(frames);
    const CVector3D p = body.CurrentPosition() * drawing.EffectiveScale;
    SMaterial material = body.Color;
    if (body.LightSource) {
        material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
        material.emission = body.Color.diffuse;
        material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    ApplyMaterial(material);
    if (body.DrawAsPoint) {
        glPushAttrib(GL_POINT_BIT);
        glPointSize(ScaledPixelSize(drawing.RadiiScalingFactor, frame.PixelScale));
        glBegin(GL_POINTS);
        glVertex3d(p.x, p.y, p.z);
        glEnd();
        glPopAttrib();
    } else {
        DrawSphere(body, p, drawing, selected, frame);
    }
    glPopMatrix();
}

void DrawSphere(const CPlanet& body, const CVector3D& p, const SDrawingSettings& drawing, bool selected,
                SFrameContext& frame)
{
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_NORMALIZE);
    glPushMatrix();
    glTranslatef(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    double r = drawing.ScaledRadius(body.Radius);
    if (selected) r = 3.0 * r;
    const GLenum style = drawing.WireframeMode ? GLU_LINE : GLU_FILL;
    SSphereTessellation tessellation = SphereTessellation(body.SphereResolution);

    // Pixels across, when the detail rule applies; negative keeps everything.
    // In wireframe every slice and loop is a line of the picture: the rule
    // applies to filled spheres and rings only.
    double projectedRadius = -1.0;
    if (frame.Detail.Enabled && style == GLU_FILL) {
        GLdouble modelview[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        const double eyeDistance = std::sqrt(modelview[12] * modelview[12] + modelview[13] * modelview[13] +
                                             modelview[14] * modelview[14]);
        projectedRadius = ProjectedRadius(frame.Detail, r, eyeDistance);
        tessellation = DetailedTessellation(tessellation, projectedRadius);
    }
    // Seen from outside, an opaque filled sphere hides its own back faces.
    const bool opaque = body.LightSource || body.Color.diffuse[3] >= 1.0f;
    const bool cullBackFaces = projectedRadius >= 0.0 && style == GLU_FILL && opaque;

    // Unit shapes under a matrix scaled by r: the vertices GLU gives for
    // radius r, up to rounding.
    if (ScaleForUnitShapes(r)) {
        if (cullBackFaces) glEnable(GL_CULL_FACE);
        frame.Shapes.DrawUnitSphere(tessellation.Slices, tessellation.Stacks, style);
        ++frame.Counts.Spheres;
        if (cullBackFaces) glDisable(GL_CULL_FACE);
        if (body.HasRings) {
            glPushAttrib(GL_LIGHTING_BIT);
            glPushMatrix();
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
            CVector3D axis = body.Orientation;
            axis.Normalize();
            OrientZAxisTo(axis);
            for (int k = 0; k < 5; ++k) {
                int slices = 0, loops = 0;
                RingTessellation(k, projectedRadius, slices, loops);
                frame.Shapes.DrawDisk(k, RingRadii[k][0], RingRadii[k][1], slices, loops, style);
            }
            glPopMatrix();
            glPopAttrib();
        }
    }
    glPopMatrix();
    glPopAttrib();
}
