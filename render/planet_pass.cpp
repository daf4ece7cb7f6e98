// Planets, lights and test particles.
#include "render/planet_pass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "render/gl_material.h"
#include "render/reference_frame_gl.h"
#include "render/sphere_cache.h"
#include "render/trails.h"
#include "render/vectors.h"

namespace {

int RiddenPlanet(const SViewControls& view)
{
    return view.LookFromOption == 2 ? view.LookFromPlanet : -1;
}

}  // namespace

SSphereTessellation SphereTessellation(double sphereResolution)
{
    double h = sphereResolution * 50.0 / 100.0;
    if (!(h >= 0.0)) h = 0.0;      // negative and NaN
    if (h > 100.0) h = 100.0;      // twice the top of the 0..100 scale
    return {static_cast<int>(h + 3.0), static_cast<int>(h + 2.0)};
}

float BoundedPixelSize(double size)
{
    if (!(size > 0.0)) return 1.0f;
    if (size > MaxPixelSize) return static_cast<float>(MaxPixelSize);
    return static_cast<float>(size);
}

int SetUpLights(const CPlanetArray& planets, const SDrawingSettings& drawing)
{
    static const GLfloat grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const double s = drawing.EffectiveScale;
    int n = 0;
    for (const CPlanet& planet : planets) {
        if (n >= 4) break;
        if (!planet.LightSource) continue;
        const GLenum light = static_cast<GLenum>(GL_LIGHT1 + n);
        const CVector3D p = planet.CurrentPosition();
        const GLfloat position[4] = {static_cast<float>(p.x * s), static_cast<float>(p.y * s),
                                     static_cast<float>(p.z * s), 1.0f};
        glLightfv(light, GL_DIFFUSE, grey);
        glLightfv(light, GL_SPECULAR, grey);
        glLightfv(light, GL_POSITION, position);
        glEnable(light);
        ++n;
    }
    return n;
}

void DrawPlanetArray(const CPlanetArray& planets, const SDrawingSettings& drawing, const SViewControls& view,
                     const CVector3D& eye, const CReferenceFrameHelper& frames, CSphereCache* cache)
{
    const int ridden = RiddenPlanet(view);
    const int count = static_cast<int>(planets.GetSize());

    glPushAttrib(GL_LIGHTING_BIT);
    SetUpLights(planets, drawing);
    const float a = static_cast<float>(drawing.LightingAmbient);
    const GLfloat ambient[4] = {a, a, a, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < count; ++i) {
        if (i == ridden || planets[i].LightSource) continue;
        DrawBody(planets[i], drawing, frames, i == drawing.SelectedPlanet, cache);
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
        if (planets[i].LightSource) DrawBody(planets[i], drawing, frames, i == drawing.SelectedPlanet, cache);
        if (!planets[i].Locked) DrawPlanetVectors(planets[i], drawing);
    }
    glPopAttrib();

    if (drawing.TrailType != 4 && drawing.TrailLength != 0) {
        for (int i = 0; i < count; ++i) {
            if (i == ridden || planets[i].Locked) continue;
            DrawPlanetTrail(planets[i], drawing, frames);
        }
    }
}

void DrawTestParticleSet(const CTestParticleSet& set, const SDrawingSettings& drawing, const CVector3D& eye,
                         const CReferenceFrameHelper& frames, CSphereCache* cache)
{
    (void)eye;  // particles have no headlight or vectors
    const int count = static_cast<int>(set.GetSize());
    for (int i = 0; i < count; ++i) DrawBody(set[i], drawing, frames, i == drawing.SelectedPlanet, cache);
}

void DrawBody(const CPlanet& body, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
              bool selected, CSphereCache* cache)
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
        glPointSize(BoundedPixelSize(drawing.RadiiScalingFactor));
        glBegin(GL_POINTS);
        glVertex3d(p.x, p.y, p.z);
        glEnd();
        glPopAttrib();
    } else {
        DrawSphere(body, p, drawing, selected, cache);
    }
    glPopMatrix();
}

void DrawSphere(const CPlanet& body, const CVector3D& p, const SDrawingSettings& drawing, bool selected,
                CSphereCache* cache)
{
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_NORMALIZE);
    glPushMatrix();
    glTranslatef(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    double r = drawing.ScaledRadius(body.Radius);
    if (selected) r = 3.0 * r;
    const GLenum style = drawing.WireframeMode ? GLU_LINE : GLU_FILL;
    const SSphereTessellation t = SphereTessellation(body.SphereResolution);

    GLUquadric* q = cache != nullptr ? nullptr : gluNewQuadric();
    if (q != nullptr) gluQuadricDrawStyle(q, style);
    if (cache != nullptr) {
        cache->DrawSphere(r, t.Slices, t.Stacks, style);
    } else if (q != nullptr) {
        gluSphere(q, r, t.Slices, t.Stacks);
    }
    if (body.HasRings) {
        glPushAttrib(GL_LIGHTING_BIT);
        glPushMatrix();
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        CVector3D axis = body.Orientation;
        axis.Normalize();
        OrientZAxisTo(axis);
        if (cache != nullptr) {
            cache->DrawRings(r, style);
        } else if (q != nullptr) {
            DrawRingDisks(q, r);
        }
        glPopMatrix();
        glPopAttrib();
    }
    if (q != nullptr) gluDeleteQuadric(q);
    glPopMatrix();
    glPopAttrib();
}

