// OpenGL side of the field pictures: emits the lines, contours and lattices
// that render/field_geometry.cpp computes, scaled to scene units.
#include "render/field_visualizer.h"

#include <GL/gl.h>

#include "render/gl_material.h"
#include "render/pixel_size.h"

namespace {

// Field geometry is computed in unscaled planet units; the scale is applied here, to each vertex,
// leaving the modelview matrix alone.
void EmitScaled(const CVector3D& p, double scale)
{
    glVertex3d(scale * p.x, scale * p.y, scale * p.z);
}

}  // namespace

// The traces must be planned before a picture is drawn, since the line fading reads m_plan. A type
// outside 1 to 4 draws nothing.
void CFieldVisualizer::DrawFieldVisualization()
{
    if (!m_planned) PlanTraces();
    switch (m_environment.FieldVisualizationType) {
    case 1: DrawFieldLines(); break;
    case 2: DrawEquipotentials(); break;
    case 3: DrawFieldDirections(); break;
    case 4: DrawFieldStrengths(); break;
    default: break;
    }
}

// Starts six lines at each planet, both ways along each axis. The budget is tested here between
// planets, not between directions.
void CFieldVisualizer::DrawFieldLines()
{
    static const CVector3D directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (std::size_t i = 0; i < m_x.size() && HasBudget(); ++i)
        for (const CVector3D& u : directions) TraceFieldLine(i, u);
}

void CFieldVisualizer::TraceFieldLine(std::size_t planet, const CVector3D& direction)
{
    const std::ptrdiff_t hit = ComputeFieldLine(planet, direction, m_vertices);
    // Leaves before glPushAttrib, so the attribute stack stays balanced.
    if (m_vertices.empty()) return;
    const double scale = m_drawing.EffectiveScale;
    glPushAttrib(GL_LINE_BIT);
    // The width must be set before glBegin, as OpenGL rejects glLineWidth inside a primitive;
    // material changes are allowed there.
    glLineWidth(ScaledPixelSize(m_drawing.TrailSize, m_pixelScale));
    glBegin(GL_LINE_STRIP);
    // Each vertex takes the alpha set after the one before it: 1 for the
    // centre and the first step, then less by the distance travelled, to 0
    // at the end of a line of full length however many steps trace it.
    SMaterial material = BlueMaterial;
    material.SetAlpha(1.0f);
    ApplyMaterial(material);
    const std::size_t last = m_vertices.size() - 1;
    for (std::size_t k = 0; k <= last; ++k) {
        EmitScaled(m_vertices[k], scale);
        // Nothing changes after vertex 0, so vertices 0 and 1 both have alpha 1. After vertex 1
        // the call is FieldLineAlpha(2, LineSteps), which colours vertex 2, and so on.
        if (k == 0 || (k == last && hit >= 0)) continue;  // the hit centre ends the line
        material.SetAlpha(FieldLineAlpha(k + 1, m_plan.LineSteps));
        ApplyMaterial(material);
    }
    glEnd();
    glPopAttrib();
}

void CFieldVisualizer::DrawEquipotentials()
{
    for (int z = -3; z <= 3; ++z) DrawEquipotentialsAtHeight(z);
}

// Planet i is read both from m_x and from m_planets, so the two must keep the same order. Each
// level serves twice: as the value the contour follows and as its alpha.
void CFieldVisualizer::DrawEquipotentialsAtHeight(double z)
{
    ApplyMaterial(BlueMaterial);
    static const std::vector<double> levels = ContourLevels();
    for (std::size_t i = 0; i < m_x.size() && HasBudget(); ++i) {
        const SMaterial& colour = m_planets[i].Color;
        ApplyMaterial(colour);
        for (const double level : levels) {
            SMaterial faded = colour;
            faded.SetAlpha(static_cast<float>(level));
            ApplyMaterial(faded);
            CVector3D p = FindContourStart(level, i, z);
            // Refinement moves p in place, so the trace starts from the corrected point; when it
            // fails, this level is skipped for this planet.
            if (RefineToLevel(p, level)) TraceContour(p);
        }
    }
}

// Reuses m_vertices, overwriting the previous trace. The strip is not closed here: it ends at the
// last computed vertex.
void CFieldVisualizer::TraceContour(const CVector3D& start)
{
    ComputeContour(start, m_vertices);
    const double scale = m_drawing.EffectiveScale;
    glPushAttrib(GL_LINE_BIT);
    glLineWidth(ScaledPixelSize(m_drawing.TrailSize, m_pixelScale));
    glBegin(GL_LINE_STRIP);
    for (const CVector3D& p : m_vertices) EmitScaled(p, scale);
    glEnd();
    glPopAttrib();
}

// Draws one segment per lattice point, all inside a single glBegin, with two vertices each as
// GL_LINES pairs them.
void CFieldVisualizer::DrawFieldDirections()
{
    const double scale = m_drawing.EffectiveScale;
    ApplyMaterial(BlueMaterial);
    glPushAttrib(GL_LINE_BIT);
    glLineWidth(ScaledPixelSize(m_drawing.TrailSize, m_pixelScale));
    glBegin(GL_LINES);
    for (int x = -LatticeExtent; x <= LatticeExtent; ++x) {
        for (int y = -LatticeExtent; y <= LatticeExtent; ++y) {
            // When the budget is spent only this loop stops; the outer two run on, emitting
            // nothing while it stays spent, and glEnd and glPopAttrib are still reached.
            for (int z = -LatticeExtent; z <= LatticeExtent && HasBudget(); ++z) {
                const CVector3D point(x, y, z);
                const CVector3D f = RepulsionField(point, true);
                EmitScaled(point, scale);
                // Subtracting the field makes the segment run against it. Scaling follows the
                // subtraction, so its length grows with the scene like the lattice spacing.
                EmitScaled(point - f, scale);
            }
        }
    }
    glEnd();
    glPopAttrib();
}

// Shows the field at each lattice point as a point size, multiplied by the pixel scale so that it
// keeps its apparent size on a scaled monitor.
void CFieldVisualizer::DrawFieldStrengths()
{
    const double scale = m_drawing.EffectiveScale;
    ApplyMaterial(BlueMaterial);
    glPushAttrib(GL_POINT_BIT);
    for (int x = -LatticeExtent; x <= LatticeExtent; ++x) {
        for (int y = -LatticeExtent; y <= LatticeExtent; ++y) {
            for (int z = -LatticeExtent; z <= LatticeExtent && HasBudget(); ++z) {
                const CVector3D point(x, y, z);
                const float size =
                    static_cast<float>(FieldStrengthPointSize(RepulsionField(point, false)) * m_pixelScale);
                // OpenGL rejects a size of 0 and would keep the previous one:
                // where the field vanishes, no point is drawn.
                if (!(size > 0.0f)) continue;
                // The size differs from point to point and cannot change between glBegin and
                // glEnd, so each point needs its own primitive.
                glPointSize(size);
                glBegin(GL_POINTS);
                EmitScaled(point, scale);
                glEnd();
            }
        }
    }
    glPopAttrib();
}
