// The five settings groups of a system, named after the sections of a system
// file. Field names are the file keys; field comments give the defaults.
// Integers are 32-bit signed.
#pragma once

#include <cstdint>

#include "model/solar_plane.h"
#include "model/vector3d.h"

struct SSimulationSettings {
    std::int32_t MaxSimulationSteps = 100000;  // replaced by the frame driver after a load
    double G = 1.0;                            // constant of gravity
    double DistanceExponent = 2.0;             // a = G m / d^DistanceExponent
    double Timestep = 0.01;                    // time advanced by one engine step
    double AnimationSpeed = 1.0;               // engine steps per frame (ceiling)
    std::int32_t CollisionType = 2;            // 0 merge, 1 rebound, 2 none
    bool CollisionsUseTrueRadii = false;       // else the drawn radii
    CVector3D TestParticlesXRange{0.0, 0.0, -1.0};  // read and written back only
    CVector3D TestParticlesYRange{0.0, 0.0, -1.0};
    CVector3D TestParticlesZRange{0.0, 0.0, -1.0};

    void ResetToDefaults() { *this = SSimulationSettings(); }
};

struct SDrawingSettings {
    double SolarSystemScale = 1.0;        // set through SetSolarSystemScale
    double SolarSystemUserFactor = 1.0;   // set through SetSolarSystemUserFactor
    double EffectiveScale = 1.0;          // their product; not a file key
    double RadiiScaling = 0.0;            // blend weight of ScaledRadius, 0..1
    double RadiiScalingFactor = 1.0;      // also the point size of point planets
    double VelocityScaling = 0.0;
    double VelocityScalingFactor = 1.0;
    double AccelerationScaling = 0.0;
    double AccelerationScalingFactor = 1.0;
    bool VectorsDisplayVelocity = false;
    bool VectorsDisplayAcceleration = false;
    bool UseStandardVectorColors = true;
    std::int32_t SelectedPlanet = -1;     // drawn three times larger; -1 none
    bool WireframeMode = false;
    std::int32_t TrailType = 0;           // 0 line, 1/2 points, 3 curve, other none
    bool TrailStationary = true;          // how trail points are thinned
    std::int32_t TrailLength = 500;       // history points a trail covers
    double TrailSize = 1.0;               // line width or point size
    bool TrailFade = true;
    std::int32_t TrailNumPointsToSkip = 0;
    double LightingAmbient = 0.1;         // ambient grey level in the planet pass

    void ResetToDefaults() { *this = SDrawingSettings(); }

    void SetSolarSystemScale(double scale)
    {
        SolarSystemScale = scale;
        UpdateEffectiveScale();
    }
    void SetSolarSystemUserFactor(double factor)
    {
        SolarSystemUserFactor = factor;
        UpdateEffectiveScale();
    }
    void UpdateEffectiveScale() { EffectiveScale = SolarSystemScale * SolarSystemUserFactor; }

    // Drawn radius: ClampedLerp(r, 0.1/S, RadiiScaling) * RadiiScalingFactor * S.
    double ScaledRadius(double radius) const;
    // Drawn arrow lengths, the same rule with target 0.5/S.
    double ScaledVelocityLength(double length) const;
    double ScaledAccelerationLength(double length) const;

private:
    double ScaledLength(double length, double target, double weight, double factor) const;
};

struct SEnvironmentSettings {
    bool StarsDisplay = true;
    std::int32_t StarsNumber = 6000;
    std::int32_t StarDistribution = 1;
    bool AxesDisplay = true;
    bool AxesLabelsDisplay = true;
    bool ReverseBackground = false;       // white background, dark text
    CSolarPlaneArray SolarPlanes;         // in file order; empty
    std::int32_t FieldVisualizationType = 0;

    // Back to the defaults; also empties SolarPlanes and releases its storage.
    void ResetToDefaults() { *this = SEnvironmentSettings(); }

    // Three default planes: the first displayed (normal z), then hidden ones
    // with normals y and x.
    void AddDefaultSolarPlanes();
};

struct SViewControls {
    std::int32_t LookAtOption = 0;
    std::int32_t LookFromOption = 1;
    std::int32_t LookAtPlanet = -1;
    std::int32_t LookFromPlanet = -1;
    CVector3D ViewPosition{15.0, 15.0, 15.0};
    bool RotatedReferenceFrame = false;

    void ResetToDefaults() { *this = SViewControls(); }
};

struct SFunControls {
    float FieldOfView = 60.0f;  // vertical, degrees

    void ResetToDefaults() { *this = SFunControls(); }
};
