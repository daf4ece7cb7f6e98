/*
 * Checks the values derived from drawing settings, the default solar planes and the reset of a
 * whole document. The scale setters keep EffectiveScale up to date, and the scaled radius and
 * vector lengths are read after the scale has been set. The document test changes several parts at
 * once and expects a single Reset to bring them all back.
 */
#include <gtest/gtest.h>

#include "model/system_document.h"

namespace {

TEST(DrawingSettings, EffectiveScaleFollowsBothFactors)
{
    SDrawingSettings d;
    d.SetSolarSystemScale(2);
    d.SetSolarSystemUserFactor(3);
    EXPECT_EQ(d.EffectiveScale, 6);

    // The other factor is left at its default of 1, so the product is the user factor alone.
    SDrawingSettings only;
    only.SetSolarSystemUserFactor(3);
    EXPECT_EQ(only.EffectiveScale, 3);
}

struct ScaleCase {
    double scale, weight, factor, radius, expected;
};

class ScaledRadius : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledRadius, BlendsTrueAndUniformRadius)
{
    SDrawingSettings d;
    d.SetSolarSystemScale(GetParam().scale);
    d.RadiiScaling = GetParam().weight;
    d.RadiiScalingFactor = GetParam().factor;
    EXPECT_NEAR(d.ScaledRadius(GetParam().radius), GetParam().expected, 1e-12);
}

// The weight blends the true radius times the scale with a uniform radius that does not follow the
// scale. At scale 10, weight 0.5 and radius 2 that is 0.5 * 20 + 0.5 * 0.1 = 10.05. With weight 1
// and factor 2 the uniform radius is 0.2. A scale of 0 gives 0 for every weight tried here, even
// where only the uniform part counts.
INSTANTIATE_TEST_SUITE_P(Cases, ScaledRadius, testing::Values(
    ScaleCase{1, 0, 1, 2, 2},
    ScaleCase{1, 1, 1, 2, 0.1},
    ScaleCase{1, 0.5, 1, 2, 1.05},
    ScaleCase{10, 0.5, 1, 2, 10.05},
    ScaleCase{10, 1, 2, 2, 0.2},
    ScaleCase{0, 0, 1, 2, 0},
    ScaleCase{0, 1, 1, 2, 0},
    ScaleCase{0, 0.5, 1, 2, 0}));

TEST(DrawingSettings, VectorLengthRules)
{
    SDrawingSettings d;
    d.SetSolarSystemScale(2);
    d.VelocityScaling = 1;
    d.VelocityScalingFactor = 3;
    EXPECT_DOUBLE_EQ(d.ScaledVelocityLength(4), 1.5);
    d.AccelerationScaling = 0;
    d.AccelerationScalingFactor = 2;
    EXPECT_DOUBLE_EQ(d.ScaledAccelerationLength(4), 16);
}

TEST(EnvironmentSettings, DefaultSolarPlanes)
{
    SEnvironmentSettings e;
    // Starting with five planes shows that the defaults replace what was there; appending would
    // leave eight.
    e.SolarPlanes.SetSize(5);
    e.AddDefaultSolarPlanes();
    ASSERT_EQ(e.SolarPlanes.GetSize(), 3u);
    EXPECT_TRUE(e.SolarPlanes[0].Display);
    EXPECT_EQ(e.SolarPlanes[0].Normal, CVector3D(0, 0, 1));
    EXPECT_FALSE(e.SolarPlanes[1].Display);
    EXPECT_EQ(e.SolarPlanes[1].Normal, CVector3D(0, 1, 0));
    EXPECT_FALSE(e.SolarPlanes[2].Display);
    EXPECT_EQ(e.SolarPlanes[2].Normal, CVector3D(1, 0, 0));
}

TEST(Document, ResetLeavesNoTraceOfThePreviousSystem)
{
    CSystemDocument doc;
    doc.Planets.SetSize(4);
    doc.TestParticleSets.SetSize(1);
    doc.SimulationSettings.G = 5;
    doc.SimulationSettings.TestParticlesXRange = {1, 2, 3};
    doc.DrawingSettings.SetSolarSystemScale(4);
    doc.EnvironmentSettings.AddDefaultSolarPlanes();
    doc.ViewControls.ViewPosition = {1, 1, 1};
    doc.FunControls.FieldOfView = 30;

    doc.Reset();
    EXPECT_TRUE(doc.Planets.IsEmpty());
    EXPECT_TRUE(doc.TestParticleSets.IsEmpty());
    EXPECT_EQ(doc.SimulationSettings.G, 1);
    EXPECT_EQ(doc.SimulationSettings.TestParticlesXRange, CVector3D(0, 0, -1));
    EXPECT_EQ(doc.DrawingSettings.EffectiveScale, 1);
    EXPECT_TRUE(doc.EnvironmentSettings.SolarPlanes.IsEmpty());
    // Reset has to release the storage too, not just set the size to 0.
    EXPECT_EQ(doc.EnvironmentSettings.SolarPlanes.GetCapacity(), 0u);
    EXPECT_EQ(doc.ViewControls.ViewPosition, CVector3D(15, 15, 15));
    EXPECT_EQ(doc.FunControls.FieldOfView, 60.0f);
    // The last three values were not changed above, so they check the defaults themselves.
    EXPECT_EQ(doc.SimulationSettings.CollisionType, 2);
    EXPECT_EQ(doc.DrawingSettings.TrailLength, 500);
    EXPECT_EQ(doc.EnvironmentSettings.StarsNumber, 6000);
}

}  // namespace
