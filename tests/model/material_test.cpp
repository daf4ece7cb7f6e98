/*
 * Checks the default and preset materials and how SetAlpha and Blend change a copy of a preset,
 * comparing colours exactly.
 */
#include <gtest/gtest.h>

#include "model/material.h"

namespace {

TEST(Material, ConstructorsAndConstants)
{
    const SMaterial white;
    EXPECT_EQ(white.ambient, (SRGBA{1, 1, 1, 1}));
    EXPECT_EQ(white.diffuse, (SRGBA{1, 1, 1, 1}));
    EXPECT_EQ(white.specular, (SRGBA{1, 1, 1, 1}));
    EXPECT_EQ(white.emission, (SRGBA{0, 0, 0, 0}));

    EXPECT_EQ(GreenMaterial.ambient, (SRGBA{0, 1, 0, 1}));
    EXPECT_EQ(GreenMaterial.specular, (SRGBA{0.3f, 0.3f, 0.3f, 1}));
    EXPECT_EQ(GreyMaterial.specular, (SRGBA{0, 0, 0, 0}));
    EXPECT_EQ(MagentaMaterial.diffuse, (SRGBA{1, 0, 1, 1}));
}

TEST(Material, SetAlphaLeavesEmission)
{
    SMaterial m = RedMaterial;
    m.emission = {0.1f, 0.2f, 0.3f, 0.4f};
    m.SetAlpha(0.25f);
    EXPECT_EQ(m.ambient, (SRGBA{1, 0, 0, 0.25f}));
    EXPECT_EQ(m.diffuse, (SRGBA{1, 0, 0, 0.25f}));
    EXPECT_EQ(m.specular, (SRGBA{1, 0, 0, 0.25f}));
    EXPECT_EQ(m.emission, (SRGBA{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(Material, BlendClampsItsWeight)
{
    SMaterial m = RedMaterial;
    // A weight of 0.25 keeps 0.75 of the red and takes 0.25 of the blue. These fractions are exact
    // in binary, so plain equality works.
    m.Blend(BlueMaterial, 0.25f);
    EXPECT_EQ(m.ambient, (SRGBA{0.75f, 0, 0.25f, 1}));
    EXPECT_EQ(m.specular, (SRGBA{0.75f, 0, 0.25f, 1}));

    SMaterial below = RedMaterial;
    // Weights of -1 and 2 act as 0 and 1, so the result is wholly one material or the other.
    below.Blend(BlueMaterial, -1);
    EXPECT_EQ(below, RedMaterial);
    SMaterial above = RedMaterial;
    above.Blend(BlueMaterial, 2);
    EXPECT_EQ(above, BlueMaterial);

    SMaterial glowing = GreenMaterial;
    glowing.emission = {1, 1, 1, 1};
    // A default material has zero emission, so half of 1 and half of 0 give 0.5 in each channel,
    // alpha included.
    glowing.Blend(SMaterial(), 0.5f);
    EXPECT_EQ(glowing.emission, (SRGBA{0.5f, 0.5f, 0.5f, 0.5f}));  // emission blends too
}

}  // namespace
