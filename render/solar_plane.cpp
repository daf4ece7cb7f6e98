// OpenGL side of the solar planes: emits the grids and warps that
// render/solar_plane_geometry.cpp computes.
#include "render/solar_plane.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <vector>

#include "render/gl_material.h"
#include "render/knot_vector.h"

namespace {

void DrawDiskOutline(const SSolarPlaneLayout& layout)
{
    GLUquadric* quadric = gluNewQuadric();
    if (quadric == nullptr) return;
    glPushMatrix();
    glRotated(layout.Angle, layout.Axis.x, layout.Axis.y, layout.Axis.z);
    gluQuadricDrawStyle(quadric, GLU_LINE);
    gluDisk(quadric, 0.0, layout.Extent, layout.Divisions, layout.Rings);
    glPopMatrix();
    gluDeleteQuadric(quadric);
}

// Rows r and r + 1 as a quad strip, for r = 0 .. rows - 2, in line mode.
void DrawWireQuads(const CVector3DArray& points, int pointsPerRow, int rows)
{
    const CVector3D* p = points.GetData();
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (int r = 0; r + 1 < rows; ++r) {
        const CVector3D* row = p + static_cast<std::size_t>(r) * pointsPerRow;
        const CVector3D* next = row + pointsPerRow;
        glBegin(GL_QUAD_STRIP);
        for (int k = 0; k < pointsPerRow; ++k) {
            glVertex3d(row[k].x, row[k].y, row[k].z);
            glVertex3d(next[k].x, next[k].y, next[k].z);
        }
        glEnd();
    }
    glPopAttrib();
}

}  // namespace

void DrawSolarPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale)
{
    SSolarPlaneBudget budget;
    DrawSolarPlane(plane, planets, scale, budget);
}

void DrawSolarPlanes(const CSolarPlaneArray& planes, const CPlanetArray& planets, double scale)
{
    SSolarPlaneBudget budget;
    for (const CSolarPlane& plane : planes) DrawSolarPlane(plane, planets, scale, budget);
}

void DrawSolarPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale, SSolarPlaneBudget& budget)
{
    if (!plane.Display) return;
    const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(plane);
    std::size_t warpPlanets = 0;
    if (!TakeSolarPlaneBudget(budget, plane, layout, planets.GetSize(), warpPlanets)) return;
    ApplyMaterial(GreyMaterial);
    if (plane.Disk && !plane.Warp) {
        DrawDiskOutline(layout);
        return;
    }
    CVector3DArray grid;
    BuildSolarPlaneGrid(plane, layout, grid);
    CVector3DArray displaced;
    WarpSolarPlane(plane, planets, scale, grid, displaced, warpPlanets);
    const int pointsPerRow = layout.Rings + 1;
    if (plane.Warp && plane.Spline) {
        DrawSplineSurface(displaced, pointsPerRow);
        return;
    }
    // The quads join spoke d to spoke d + 1 at most (the closing spoke).
    const int rows = static_cast<int>(displaced.GetSize() / pointsPerRow);
    DrawWireQuads(displaced, pointsPerRow, std::min(rows, layout.Divisions + 1));
}

void DrawSplineSurface(const CVector3DArray& points, int pointsPerRow)
{
    if (points.IsEmpty() || pointsPerRow <= 0) return;
    const int rows = static_cast<int>(points.GetSize() / static_cast<std::size_t>(pointsPerRow));
    std::vector<float> net(static_cast<std::size_t>(rows) * pointsPerRow * 3);
    for (std::size_t i = 0; i < net.size() / 3; ++i) {
        net[3 * i] = static_cast<float>(points[i].x);
        net[3 * i + 1] = static_cast<float>(points[i].y);
        net[3 * i + 2] = static_cast<float>(points[i].z);
    }
    std::vector<float> sKnots(pointsPerRow + 4);
    std::vector<float> tKnots(rows + 4);
    MakeKnotVector(pointsPerRow + 4, sKnots.data());
    MakeKnotVector(rows + 4, tKnots.data());

    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (nurbs != nullptr) {
        gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_OUTLINE_PATCH);
        gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
        gluNurbsProperty(nurbs, GLU_U_STEP, 75);
        gluNurbsProperty(nurbs, GLU_V_STEP, 75);
        gluBeginSurface(nurbs);
        gluNurbsSurface(nurbs, pointsPerRow + 4, sKnots.data(), rows + 4, tKnots.data(), 3, 3 * pointsPerRow,
                        net.data(), 4, 4, GL_MAP2_VERTEX_3);
        gluEndSurface(nurbs);
        gluDeleteNurbsRenderer(nurbs);
    }
    glPopAttrib();
}
