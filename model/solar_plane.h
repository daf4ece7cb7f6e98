// A reference plane that is drawn and may be warped by the planets' field.
#pragma once

#include "model/array.h"
#include "model/vector3d.h"

struct CSolarPlane {
    CVector3D Normal{0.0, 0.0, 1.0};
    bool Display = false;
    double Size = 10.0;              // extent of the plane
    double Resolution = 48.0;        // fineness of its grid
    bool Warp = false;               // bent by the field of the planets
    bool WarpOutOfPlane = true;      // warp moves grid points out of the plane
    bool Spline = false;             // drawn as a smooth surface
    bool Disk = true;                // a disk rather than a square
    double WarpScaling = 0.0;
    double WarpScalingFactor = 1.0;
    double WarpLocalization = 2.0;

    bool operator==(const CSolarPlane&) const = default;
};

using CSolarPlaneArray = CArray<CSolarPlane>;
