// zlm render on Linux: a headless EGL pbuffer and fontconfig's fonts.
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "tools/zlm/render_surface.h"

namespace {

// Owns the context, so the context lives just as long as the surface the caller holds.
class CEglSurface : public CRenderSurface {
public:
    explicit CEglSurface(std::unique_ptr<CEglContext> context) : m_context(std::move(context)) {}

private:
    std::unique_ptr<CEglContext> m_context;
};

}  // namespace

std::unique_ptr<CRenderSurface> CreateRenderSurface(int width, int height, std::string& error)
{
    TuneAllocatorForRendering();
    std::unique_ptr<CEglContext> context = CEglContext::CreateHeadless(width, height, error);
    // MakeCurrent takes no error argument, so a failed bind after a successful creation leaves
    // error empty; the fixed text keeps the caller's message from ending in nothing.
    if (!context || !context->MakeCurrent()) {
        if (error.empty()) error = "cannot bind the context";
        return nullptr;
    }
    return std::make_unique<CEglSurface>(std::move(context));
}

GlyphRasteriser MakeRenderGlyphRasteriser() { return MakeSystemGlyphRasteriser(); }
