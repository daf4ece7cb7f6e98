// Material record: the OpenGL material of everything drawn (lighting is on for
// the whole frame). Colours are single precision, red, green, blue, alpha.
#pragma once

#include <array>

using SRGBA = std::array<float, 4>;

struct SMaterial {
    SRGBA ambient{1.0f, 1.0f, 1.0f, 1.0f};
    SRGBA diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    SRGBA specular{1.0f, 1.0f, 1.0f, 1.0f};
    SRGBA emission{0.0f, 0.0f, 0.0f, 0.0f};

    // White ambient, diffuse and specular; black transparent emission.
    constexpr SMaterial() = default;
    // The colour in ambient, diffuse and specular.
    constexpr SMaterial(float r, float g, float b, float a)
        : ambient{r, g, b, a}, diffuse{r, g, b, a}, specular{r, g, b, a} {}
    // The colour in ambient and diffuse, a separate specular colour.
    constexpr SMaterial(float r, float g, float b, float a, float sr, float sg, float sb, float sa)
        : ambient{r, g, b, a}, diffuse{r, g, b, a}, specular{sr, sg, sb, sa} {}

    // Alpha of ambient, diffuse and specular becomes x; emission keeps its own.
    void SetAlpha(float x);

    // Every one of the sixteen floats becomes (1 - w) own + w other, with the
    // weight clamped to [0, 1].
    void Blend(const SMaterial& other, float weight);

    bool operator==(const SMaterial&) const = default;
};

// Applying a material to OpenGL lives with the renderer (render/gl_material.h),
// so that the model needs nothing but the standard library.

// Constant-initialised, so they are ready before any other static object.
inline constexpr SMaterial RedMaterial(1.0f, 0.0f, 0.0f, 1.0f);      // standard velocity arrows
inline constexpr SMaterial MagentaMaterial(1.0f, 0.0f, 1.0f, 1.0f);  // standard acceleration arrows
inline constexpr SMaterial BlueMaterial(0.0f, 0.0f, 1.0f, 1.0f);     // field visualisation
inline constexpr SMaterial GreenMaterial(0.0f, 1.0f, 0.0f, 1.0f,     // default planet colour
                                         0.3f, 0.3f, 0.3f, 1.0f);
inline constexpr SMaterial GreyMaterial(0.5f, 0.5f, 0.5f, 1.0f,      // solar planes
                                        0.0f, 0.0f, 0.0f, 0.0f);
