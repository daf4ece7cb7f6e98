// OpenGL side of the solar planes: emits the grids and warps that
// render/solar_plane_geometry.cpp computes.
#include "render/solar_plane.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <vector>

#include "render/frame_context.h"
#include "render/gl_material.h"
#include "render/knot_vector.h"

namespace {

void DrawDiskOutline(const SSolarPlaneLayout& layout, CShapeCache& shapes)
{
    glPushMatrix();
    // A normal along -z gives no axis; turning over about x puts +z on it.
    CVector3D axis = layout.Axis;
    // For a normal of (0, 0, -1) the layout holds a zero axis with half a turn. Any axis
    // perpendicular to z would then carry +z onto -z, and x is one.
    if (IsNearZero(axis.Length()) && layout.Angle != 0.0) axis = CVector3D(1.0, 0.0, 0.0);
    glRotated(layout.Angle, axis.x, axis.y, axis.z);
    // The unit disk scaled: normals are rescaled to unit length for the lighting.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_NORMALIZE);
    // An Extent of 0, which a Size that is not positive gives, fails here and draws nothing, while
    // the pops below still balance the pushes. The radii stay 0 and 1 because the cache key holds
    // the shape number but no radii; size comes from the matrix alone.
    if (ScaleForUnitShapes(layout.Extent))
        shapes.DrawDisk(CShapeCache::PlaneDiskShape, 0.0, 1.0, layout.Divisions, layout.Rings, GLU_LINE);
    glPopAttrib();
    glPopMatrix();
}

// Rows r and r + 1 as a quad strip, for r = 0 .. rows - 2, in line mode,
// from a vertex array: every strip has the same index pattern over the
// array shifted to its row.
void DrawWireQuads(const CVector3DArray& points, int pointsPerRow, int rows, std::vector<unsigned>& indices)
{
    const CVector3D* p = points.GetData();
    indices.resize(2 * static_cast<std::size_t>(pointsPerRow));
    // With 3 points per row the pattern is 0, 3, 1, 4, 2, 5, zigzagging between a row and the
    // next.
    for (int k = 0; k < pointsPerRow; ++k) {
        indices[2 * static_cast<std::size_t>(k)] = static_cast<unsigned>(k);
        indices[2 * static_cast<std::size_t>(k) + 1] = static_cast<unsigned>(k + pointsPerRow);
    }
    static_assert(sizeof(CVector3D) == 3 * sizeof(double), "grid points are x, y, z doubles");
    // Restores the caller's array pointer and enabled arrays afterwards, so no later draw reads
    // from this scratch grid.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int r = 0; r + 1 < rows; ++r) {
        // Stride 0 means tightly packed, which the assertion above guarantees. For r = 1 and 3
        // points per row the pointer starts at point 3, so the same indices join points 3 to 5
        // with 6 to 8.
        glVertexPointer(3, GL_DOUBLE, 0, p + static_cast<std::size_t>(r) * pointsPerRow);
        glDrawElements(GL_QUAD_STRIP, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    }
    glPopAttrib();
    glPopClientAttrib();
}

void DrawPlannedPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale,
                      const SSolarPlaneFramePlan& plan, SFrameContext& frame)
{
    // A plan scale of 0.5 turns a disk of Resolution 100 into 50 spokes and 20 rings.
    const SSolarPlaneLayout layout = ComputeSolarPlaneLayout(plane, plan.ResolutionScale);
    ApplyMaterial(GreyMaterial);
    if (plane.Disk && !plane.Warp) {
        DrawDiskOutline(layout, frame.Shapes);
        return;
    }
    // Two arrays are needed because the warps measure distances on the flat grid while moving the
    // displaced one. Both are refilled for each plane, so nothing carries over.
    CVector3DArray& grid = frame.Scratch.PlaneGrid;
    CVector3DArray& displaced = frame.Scratch.PlaneDisplaced;
    BuildSolarPlaneGrid(plane, layout, grid);
    WarpSolarPlane(plane, planets, scale, grid, displaced, plan.WarpPlanets);
    const int pointsPerRow = layout.Rings + 1;
    if (plane.Warp && plane.Spline) {
        DrawSplineSurface(displaced, pointsPerRow);
        return;
    }
    // The quads join spoke d to spoke d + 1 at most (the closing spoke).
    const int rows = static_cast<int>(displaced.GetSize() / pointsPerRow);
    DrawWireQuads(displaced, pointsPerRow, std::min(rows, layout.Divisions + 1),
                  frame.Scratch.PlaneIndices);
}

}  // namespace

void DrawSolarPlane(const CSolarPlane& plane, const CPlanetArray& planets, double scale, SFrameContext& frame)
{
    if (!plane.Display) return;
    // Planning for an array of one charges this plane alone against the frame's bounds.
    CSolarPlaneArray one;
    one.Add(plane);
    DrawPlannedPlane(plane, planets, scale, SolarPlaneFramePlan(one, planets.GetSize()), frame);
}

void DrawSolarPlanes(const CSolarPlaneArray& planes, const CPlanetArray& planets, double scale,
                     const SSolarPlaneFramePlan& plan, SFrameContext& frame)
{
    std::size_t drawn = 0;
    for (const CSolarPlane& plane : planes) {
        if (!plane.Display) continue;
        // Hidden planes are skipped before the count. With DisplayedPlanes at 2, the third
        // displayed plane finds drawn equal to 2 and ends the loop.
        if (drawn++ == plan.DisplayedPlanes) break;
        DrawPlannedPlane(plane, planets, scale, plan, frame);
    }
}

void DrawSplineSurface(const CVector3DArray& points, int pointsPerRow)
{
    if (points.IsEmpty() || pointsPerRow <= 0) return;
    // Whole rows only: leftover points that do not fill a row are ignored.
    const int rows = static_cast<int>(points.GetSize() / static_cast<std::size_t>(pointsPerRow));
    std::vector<float> net(static_cast<std::size_t>(rows) * pointsPerRow * 3);
    for (std::size_t i = 0; i < net.size() / 3; ++i) {
        net[3 * i] = static_cast<float>(points[i].x);
        net[3 * i + 1] = static_cast<float>(points[i].y);
        net[3 * i + 2] = static_cast<float>(points[i].z);
    }
    // A B-spline needs as many knots as control points plus its order, and a cubic has order 4.
    std::vector<float> sKnots(pointsPerRow + 4);
    std::vector<float> tKnots(rows + 4);
    MakeKnotVector(pointsPerRow + 4, sKnots.data());
    MakeKnotVector(rows + 4, tKnots.data());

    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    if (nurbs != nullptr) {
        gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_OUTLINE_PATCH);
        // Sampling is by parameter distance, so the steps of 75 are samples per unit of s and t,
        // whatever the surface's size on screen.
        gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
        gluNurbsProperty(nurbs, GLU_U_STEP, 75);
        gluNurbsProperty(nurbs, GLU_V_STEP, 75);
        gluBeginSurface(nurbs);
        // Strides count floats: 3 to the next point along a row, 3 * pointsPerRow to the same
        // place in the next row.
        gluNurbsSurface(nurbs, pointsPerRow + 4, sKnots.data(), rows + 4, tKnots.data(), 3, 3 * pointsPerRow,
                        net.data(), 4, 4, GL_MAP2_VERTEX_3);
        gluEndSurface(nurbs);
        gluDeleteNurbsRenderer(nurbs);
    }
    glPopAttrib();
}
