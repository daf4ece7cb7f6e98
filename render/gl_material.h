// Materials on OpenGL: applying an SMaterial, and the two materials of the
// backdrop and overlays.
#pragma once

#include "model/material.h"

// Ambient, diffuse, specular and emission on both faces, then shininess 10.
void ApplyMaterial(const SMaterial& material);

// The text and star colour: white on the normal black background, black when
// the background is reversed to white.
const SMaterial& ContrastMaterial(bool reverseBackground);

// The light grey of the axes and their labels.
const SMaterial& AxesMaterial();
