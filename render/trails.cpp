// Line, point and curve trails.
#include "render/trails.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "render/gl_material.h"
#include "render/knot_vector.h"
#include "render/planet_pass.h"

namespace {

float FadeAlpha(std::int64_t age, std::int32_t trailLength)
{
    if (trailLength <= 0) return 1.0f;
    return static_cast<float>(1.0 - static_cast<double>(age) / static_cast<double>(trailLength));
}

}  // namespace

void EmitTrailVertices(const CPlanet& planet, const CReferenceFrameHelper& frames, SMaterial& material,
                       std::int32_t skip, std::int32_t trailLength, bool stationary, bool fade, double scale)
{
    WalkTrail(planet, skip, trailLength, stationary, [&](std::int64_t i, std::int64_t t) {
        if (fade) {
            // Lit colour takes its alpha from the diffuse reflectance alone;
            // the ambient and specular alphas never reach the picture, so
            // the rest of the material, applied before glBegin, stands.
            material.SetAlpha(FadeAlpha(t, trailLength));
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse.data());
        }
        CVector3D q = planet.PositionHistory[static_cast<std::size_t>(i)] * scale;
        frames.ApplyToPoint(TrailFrameIndex(planet, frames, i), q);
        glVertex3d(q.x, q.y, q.z);
    });
}

void DrawPlanetTrail(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames)
{
    if (planet.PositionHistory.IsEmpty()) return;
    SMaterial material = planet.Color;
    ApplyMaterial(material);
    const float size = BoundedPixelSize(drawing.TrailSize);
    const double scale = drawing.EffectiveScale;
    switch (drawing.TrailType) {
    case 0:
        glPushAttrib(GL_LINE_BIT);
        glLineWidth(size);
        glBegin(GL_LINE_STRIP);
        EmitTrailVertices(planet, frames, material, drawing.TrailNumPointsToSkip, drawing.TrailLength,
                          drawing.TrailStationary, drawing.TrailFade, scale);
        glEnd();
        glPopAttrib();
        break;
    case 1:
    case 2:
        glPushAttrib(GL_POINT_BIT);
        glPointSize(size);
        glBegin(GL_POINTS);
        EmitTrailVertices(planet, frames, material, drawing.TrailNumPointsToSkip, drawing.TrailLength,
                          drawing.TrailStationary, drawing.TrailFade, scale);
        glEnd();
        glPopAttrib();
        break;
    case 3: {
        glPushAttrib(GL_LINE_BIT);
        glLineWidth(size);
        CVector3DArray points;
        CColorArray colours;
        WalkTrail(planet, drawing.TrailNumPointsToSkip, drawing.TrailLength, drawing.TrailStationary,
                  [&](std::int64_t i, std::int64_t t) {
                      if (drawing.TrailFade) colours.Add(CColor(1.0, 1.0, 1.0, FadeAlpha(t, drawing.TrailLength)));
                      // Like the other trails, each point in the frame of its own step.
                      CVector3D q = planet.PositionHistory[static_cast<std::size_t>(i)] * scale;
                      frames.ApplyToPoint(TrailFrameIndex(planet, frames, i), q);
                      points.Add(q);
                  });
        DrawCurveTrail(points, colours, drawing.TrailFade);
        glPopAttrib();
        break;
    }
    default:
        break;
    }
}

void DrawCurveTrail(const CVector3DArray& points, const CColorArray& colours, bool fade)
{
    const std::size_t n = points.GetSize();
    if (n < 4 || (fade && colours.GetSize() != n)) return;
    std::vector<GLfloat> controlPoints(n * 3);
    for (std::size_t k = 0; k < n; ++k) {
        controlPoints[3 * k] = static_cast<GLfloat>(points[k].x);
        controlPoints[3 * k + 1] = static_cast<GLfloat>(points[k].y);
        controlPoints[3 * k + 2] = static_cast<GLfloat>(points[k].z);
    }
    std::vector<GLfloat> colourPoints(fade ? n * 4 : 0);
    if (fade) {
        for (std::size_t k = 0; k < n; ++k) {
            colourPoints[4 * k] = static_cast<GLfloat>(colours[k].red);
            colourPoints[4 * k + 1] = static_cast<GLfloat>(colours[k].green);
            colourPoints[4 * k + 2] = static_cast<GLfloat>(colours[k].blue);
            colourPoints[4 * k + 3] = static_cast<GLfloat>(colours[k].alpha);
        }
    }
    const int knotCount = static_cast<int>(n) + 4;
    std::vector<GLfloat> pointKnots(static_cast<std::size_t>(knotCount));
    std::vector<GLfloat> colourKnots(static_cast<std::size_t>(knotCount));
    MakeKnotVector(knotCount, pointKnots.data());
    MakeKnotVector(knotCount, colourKnots.data());

    glPushAttrib(GL_ENABLE_BIT);
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (nurbs != nullptr) {
        gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PATH_LENGTH);
        gluNurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 25.0f);
        gluBeginCurve(nurbs);
        gluNurbsCurve(nurbs, knotCount, pointKnots.data(), 3, controlPoints.data(), 4, GL_MAP1_VERTEX_3);
        if (fade) gluNurbsCurve(nurbs, knotCount, colourKnots.data(), 4, colourPoints.data(), 4, GL_MAP1_COLOR_4);
        gluEndCurve(nurbs);
        gluDeleteNurbsRenderer(nurbs);
    }
    glPopAttrib();
}
