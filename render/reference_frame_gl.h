// The rotating reference frame on the OpenGL matrix stack.
#pragma once

#include <cstdint>

#include "engine/reference_frame.h"

// Multiplies the current matrix by transformation k: glRotated(Angle, Axis),
// then glTranslated(Translation). Nothing happens while the helper is not
// Enabled or when it holds no transformation of index k.
void ApplyToMatrix(const CReferenceFrameHelper& helper, std::int64_t k);

// The same with the newest transformation; nothing when there is none.
void ApplyLatestToMatrix(const CReferenceFrameHelper& helper);
