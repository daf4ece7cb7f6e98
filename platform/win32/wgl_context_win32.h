// The saver's OpenGL context on a window's device context: the pixel format
// it asks for and checks, the WGL context, and swaps synchronised with the
// display where the driver offers WGL_EXT_swap_control.
#pragma once

#include <windows.h>

#include <string>

// Why a pixel format cannot serve the saver, or empty when it can: it must
// draw to a window, support OpenGL, be double-buffered RGBA with at least 15
// colour bits and have a depth buffer of at least 16 bits.
std::string PixelFormatProblem(const PIXELFORMATDESCRIPTOR& format);

// The format the saver asks ChoosePixelFormat for: double-buffered RGBA
// drawing to a window, 24 colour bits and a 24-bit depth buffer.
PIXELFORMATDESCRIPTOR RequestedPixelFormat();

class CWglContext {
public:
    CWglContext() = default;
    ~CWglContext() { Delete(); }
    CWglContext(const CWglContext&) = delete;
    CWglContext& operator=(const CWglContext&) = delete;

    // Chooses and sets the pixel format on the device context, creates the
    // context, makes it current and asks for one display refresh per swap.
    // False, with Error() saying why, when any step fails.
    bool Create(HDC dc);
    void Delete();

    bool IsCurrent() const { return m_context != nullptr; }
    const std::string& Error() const { return m_error; }
    // True when swaps wait for the display (WGL_EXT_swap_control took 1).
    bool SwapsSynchronised() const { return m_synchronised; }

private:
    HGLRC m_context = nullptr;
    std::string m_error;
    bool m_synchronised = false;
};
