// zlm render on Windows: WGL on a window that is never shown, and GDI's fonts.
#include "platform/win32/gdi_fonts.h"
#include "platform/win32/hidden_gl_window_win32.h"
#include "tools/zlm/render_surface.h"

namespace {

class CWglSurface : public CRenderSurface {
public:
    explicit CWglSurface(std::unique_ptr<CHiddenGlWindow> window) : m_window(std::move(window)) {}

private:
    std::unique_ptr<CHiddenGlWindow> m_window;
};

}  // namespace

std::unique_ptr<CRenderSurface> CreateRenderSurface(int width, int height, std::string& error)
{
    std::unique_ptr<CHiddenGlWindow> window = CHiddenGlWindow::Create(width, height, error);
    if (!window) return nullptr;
    return std::make_unique<CWglSurface>(std::move(window));
}

GlyphRasteriser MakeRenderGlyphRasteriser() { return MakeGdiGlyphRasteriser(); }
