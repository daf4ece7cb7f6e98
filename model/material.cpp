/*
 * Sets one alpha on three of a material's colours, leaving emission alone, and mixes two materials
 * component by component.
 */
#include "model/material.h"

#include <algorithm>

void SMaterial::SetAlpha(float x)
{
    ambient[3] = x;
    diffuse[3] = x;
    specular[3] = x;
}

void SMaterial::Blend(const SMaterial& other, float weight)
{
    // Weight 0 keeps this material, 1 takes the other.
    weight = std::clamp(weight, 0.0f, 1.0f);
    auto mix = [weight](SRGBA& own, const SRGBA& theirs) {
        for (int i = 0; i < 4; ++i) own[i] = (1.0f - weight) * own[i] + weight * theirs[i];
    };
    mix(ambient, other.ambient);
    mix(diffuse, other.diffuse);
    mix(specular, other.specular);
    mix(emission, other.emission);
}
