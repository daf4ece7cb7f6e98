// OpenGL contexts through EGL: a headless one on Mesa's surfaceless platform
// (a pbuffer, for tests, benchmarks and `zlm render`) and one on an X11
// window (for the saver host). Both are desktop OpenGL compatibility
// contexts with 8-bit RGBA and a 24-bit depth buffer.
//
// The header carries no EGL or X11 types, so callers need neither.
#pragma once

#include <memory>
#include <string>

class CEglContext {
public:
    ~CEglContext();
    CEglContext(const CEglContext&) = delete;
    CEglContext& operator=(const CEglContext&) = delete;

    // A context with a width x height pbuffer on Mesa's surfaceless platform;
    // needs no display. Returns null and sets error when no OpenGL can be had.
    static std::unique_ptr<CEglContext> CreateHeadless(int width, int height, std::string& error);

    // A double-buffered context drawing into an existing X11 window whose
    // visual is visualId. nativeDisplay is the Xlib Display*, window the X11
    // Window id. Fails when no configuration renders to that visual.
    static std::unique_ptr<CEglContext> CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                           unsigned long visualId, std::string& error);

    // The X11 visual to create a window with so that CreateForX11Window
    // succeeds on it (RGB with 8 bits each, a 24-bit depth buffer); 0 and
    // error when there is none.
    static unsigned long ChooseX11VisualId(void* nativeDisplay, std::string& error);

    // Whether some configuration renders to windows of this visual.
    static bool SupportsX11Visual(void* nativeDisplay, unsigned long visualId);

    // Binds the context and its surface to the calling thread.
    bool MakeCurrent();
    // Unbinds whatever context is current on this thread.
    void ReleaseCurrent();
    // Shows the back buffer (a no-op for a pbuffer).
    bool SwapBuffers();
    // Sets the number of vertical retraces a swap waits for (0: none).
    void SetSwapInterval(int interval);

    // The surface size as EGL reports it now (a window's current size).
    int GetWidth() const;
    int GetHeight() const;

private:
    struct SImpl;
    explicit CEglContext(std::unique_ptr<SImpl> impl);
    std::unique_ptr<SImpl> m_impl;
};
