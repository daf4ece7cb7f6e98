// An OpenGL context on a window that is never shown, for drawing pictures
// that are read back with glReadPixels rather than displayed (zlm render).
// The header carries no Windows types.
#pragma once

#include <memory>
#include <string>

class CHiddenGlWindow {
public:
    ~CHiddenGlWindow();
    CHiddenGlWindow(const CHiddenGlWindow&) = delete;
    CHiddenGlWindow& operator=(const CHiddenGlWindow&) = delete;

    // A hidden window whose client area is width x height pixels, with the
    // saver's pixel format and a WGL context made current on the calling
    // thread; drawing and reading both use the back buffer. Null and error
    // when any step fails.
    static std::unique_ptr<CHiddenGlWindow> Create(int width, int height, std::string& error);

private:
    struct SParts;
    explicit CHiddenGlWindow(std::unique_ptr<SParts> parts);
    std::unique_ptr<SParts> m_parts;
};
