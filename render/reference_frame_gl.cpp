/*
 * Both entry points hand a looked-up transformation to one helper, which leaves the matrix
 * untouched on null.
 */
#include "render/reference_frame_gl.h"

#include <GL/gl.h>

namespace {

void Apply(const STransformation* t)
{
    if (t == nullptr) return;
    // OpenGL multiplies on the right, so vertices are translated first, then rotated.
    glRotated(t->Angle, t->Axis.x, t->Axis.y, t->Axis.z);
    glTranslated(t->Translation.x, t->Translation.y, t->Translation.z);
}

}  // namespace

void ApplyToMatrix(const CReferenceFrameHelper& helper, std::int64_t k)
{
    Apply(helper.Find(k));
}

void ApplyLatestToMatrix(const CReferenceFrameHelper& helper)
{
    Apply(helper.FindLatest());
}
