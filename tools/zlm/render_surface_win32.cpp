// zlm render on Windows: WGL drawing into a framebuffer object, and GDI's
// fonts.
#include "platform/win32/gdi_fonts.h"
#include "platform/win32/offscreen_gl_win32.h"
#include "tools/zlm/render_surface.h"

namespace {

class CWglSurface : public CRenderSurface {
public:
    explicit CWglSurface(std::unique_ptr<COffscreenGl> gl) : m_gl(std::move(gl)) {}

private:
    std::unique_ptr<COffscreenGl> m_gl;
};

}  // namespace

std::unique_ptr<CRenderSurface> CreateRenderSurface(int width, int height, std::string& error)
{
    std::unique_ptr<COffscreenGl> gl = COffscreenGl::Create(width, height, error);
    if (!gl) return nullptr;
    return std::make_unique<CWglSurface>(std::move(gl));
}

GlyphRasteriser MakeRenderGlyphRasteriser() { return MakeGdiGlyphRasteriser(); }
