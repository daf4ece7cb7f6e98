// What zlm render draws into and with: the one place where the platform
// decides. On Linux an EGL pbuffer on Mesa's surfaceless platform and the
// system's fonts through fontconfig; on Windows a WGL context drawing into a
// framebuffer object and GDI's fonts.
#pragma once

#include <memory>
#include <string>

#include "render/glyph_set.h"

class CRenderSurface {
public:
    virtual ~CRenderSurface() = default;
};

// A surface of width x height pixels whose OpenGL context is current on the
// calling thread, the buffer it draws into the one glReadPixels reads. Null and error
// when no OpenGL can be had.
std::unique_ptr<CRenderSurface> CreateRenderSurface(int width, int height, std::string& error);

// The glyphs the renderer's texts are drawn with.
GlyphRasteriser MakeRenderGlyphRasteriser();
