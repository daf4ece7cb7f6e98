/*
 * Fills the knots from front to back, so the closing 1s overwrite whatever the last interior pair
 * spills into their slots.
 */
#include "render/knot_vector.h"

void MakeKnotVector(int count, float* out)
{
    if (count < 4 || out == nullptr) return;
    for (int k = 0; k < 4; ++k) out[k] = 0.0f;
    const float h = static_cast<float>((count - 8) * 0.5);
    for (int j = 1; 2 * j + 2 < count - 4; ++j) {
        const float knot = static_cast<float>(j / (static_cast<double>(h) + 1.0));
        out[2 * j + 2] = knot;
        out[2 * j + 3] = knot;
    }
    for (int k = count - 4; k < count; ++k) out[k] = 1.0f;
}
