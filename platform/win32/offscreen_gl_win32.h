// An OpenGL context that draws pictures to be read back with glReadPixels
// rather than displayed (zlm render): WGL on a small window that is never
// shown, drawing into a framebuffer object of the picture's size. The
// window only carries the context; a window's own pixels belong to the
// screen, and where it is hidden or larger than the screen they may fail
// OpenGL's pixel-ownership test (some drivers then read back black or
// garbage), while a framebuffer object always owns its pixels.
// The header carries no Windows types.
#pragma once

#include <memory>
#include <string>

class COffscreenGl {
public:
    ~COffscreenGl();
    COffscreenGl(const COffscreenGl&) = delete;
    COffscreenGl& operator=(const COffscreenGl&) = delete;

    // A context current on the calling thread whose drawing and reading go
    // to a framebuffer object of width x height pixels with RGBA colour (8
    // bits each) and a 24-bit depth buffer. Null and error when any step
    // fails (no framebuffer objects, a size beyond the driver's largest).
    static std::unique_ptr<COffscreenGl> Create(int width, int height, std::string& error);

private:
    struct SParts;
    explicit COffscreenGl(std::unique_ptr<SParts> parts);
    std::unique_ptr<SParts> m_parts;
};
