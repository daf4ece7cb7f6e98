/*
 * Turns model lengths into drawn lengths through one shared formula and fills in the default solar
 * planes.
 */
#include "model/settings.h"

// At weight 1 the scale cancels out, leaving target * factor. With length 2, target 0.5, weight
// 0.5, factor 1 and scale 2, t is 0.25, the blend 1.125 and the result 2.25.
double SDrawingSettings::ScaledLength(double length, double target, double weight, double factor) const
{
    const double s = EffectiveScale;
    // Avoids dividing by a scale near zero.
    const double t = IsNearZero(s) ? target : target / s;
    return ClampedLerp(length, t, weight) * factor * s;
}

double SDrawingSettings::ScaledRadius(double radius) const
{
    return ScaledLength(radius, 0.1, RadiiScaling, RadiiScalingFactor);
}

double SDrawingSettings::ScaledVelocityLength(double length) const
{
    return ScaledLength(length, 0.5, VelocityScaling, VelocityScalingFactor);
}

double SDrawingSettings::ScaledAccelerationLength(double length) const
{
    return ScaledLength(length, 0.5, AccelerationScaling, AccelerationScalingFactor);
}

void SEnvironmentSettings::AddDefaultSolarPlanes()
{
    SolarPlanes.RemoveAll();
    SolarPlanes.SetSize(3);
    SolarPlanes[0].Display = true;
    SolarPlanes[1].Normal = CVector3D(0.0, 1.0, 0.0);
    SolarPlanes[2].Normal = CVector3D(1.0, 0.0, 0.0);
}
