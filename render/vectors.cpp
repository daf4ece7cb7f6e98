// Arrows from GLU cylinders.
#include "render/vectors.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/shape_cache.h"
#include "render/gl_material.h"
#include "render/orient.h"
#include "render/reference_frame_gl.h"

// Draws arrows as a GLU shaft and cone and places them on planets. DrawPlanetVectors picks the
// material and length for each vector the settings show, DrawOneVector sets up the modelview
// matrix, and DrawArrow asks the shape cache for the unit arrow. The matrix pushes and the push of
// the enable flags are each paired with a pop, so an early return added between them would
// unbalance the OpenGL stacks.
void IssueArrow(GLUquadric* quadric)
{
    gluCylinder(quadric, 0.01, 0.01, 0.5, 20, 1);
    glPushMatrix();
    glTranslated(0.0, 0.0, 0.3);
    gluCylinder(quadric, 0.03, 0.0, 0.7, 20, 1);
    glPopMatrix();
}

void DrawArrow(bool wireframe, CShapeCache& shapes)
{
    shapes.DrawArrow(wireframe);
}

namespace {

void DrawOneVector(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
                   const CVector3D& vector, double drawnLength, CShapeCache& shapes)
{
    const CVector3D p = planet.CurrentPosition() * drawing.EffectiveScale;
    glPushMatrix();
    // OpenGL applies the last call to the vertices first: the unit arrow is turned onto the
    // vector, scaled to its drawn length, moved to the planet's centre and then carried into the
    // reference frame.
    ApplyLatestToMatrix(frames);
    glTranslated(p.x, p.y, p.z);
    glScaled(drawnLength, drawnLength, drawnLength);
    OrientZAxisTo(vector);
    DrawArrow(drawing.WireframeMode, shapes);
    glPopMatrix();
}

}  // namespace

void DrawPlanetVectors(const CPlanet& planet, const SDrawingSettings& drawing, const CReferenceFrameHelper& frames,
                       CShapeCache& shapes)
{
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_NORMALIZE);  // the arrows are scaled
    if (drawing.VectorsDisplayVelocity) {
        ApplyMaterial(drawing.UseStandardVectorColors ? RedMaterial : planet.Color);
        const double speed = planet.Velocity.Length();
        // A vector near zero gives no direction to turn the arrow to, so none is drawn.
        if (!IsNearZero(speed)) {
            DrawOneVector(planet, drawing, frames, planet.Velocity, drawing.ScaledVelocityLength(speed), shapes);
        }
    }
    if (drawing.VectorsDisplayAcceleration) {
        ApplyMaterial(drawing.UseStandardVectorColors ? MagentaMaterial : planet.Color);
        const double length = planet.Acceleration.Length();
        if (!IsNearZero(length)) {
            DrawOneVector(planet, drawing, frames, planet.Acceleration, drawing.ScaledAccelerationLength(length), shapes);
        }
    }
    glPopAttrib();
}
