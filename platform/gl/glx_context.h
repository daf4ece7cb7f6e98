// OpenGL contexts on X11 windows through GLX: a double-buffered desktop
// compatibility context with 8-bit RGB and a 24-bit depth buffer.
//
// Why GLX on X11 and not EGL: on a server without a GPU driver (Xvfb, many
// virtual machines and remote desktops) Mesa renders in software, and its
// GLX hands each finished frame to the X server in shared memory (MIT-SHM),
// while its EGL on X11 sends every frame whole through the X connection,
// which costs the X server several times the drawing itself.
//
// The header carries no GLX or X11 types, so callers need neither.
#pragma once

#include <memory>
#include <string>

class CGlxContext {
public:
    ~CGlxContext();
    CGlxContext(const CGlxContext&) = delete;
    CGlxContext& operator=(const CGlxContext&) = delete;

    // Whether the X server offers GLX 1.3 or later (frame buffer configurations).
    static bool IsAvailable(void* nativeDisplay);

    // A context drawing into an existing X11 window whose visual is visualId.
    // nativeDisplay is the Xlib Display*, window the X11 Window id. Fails
    // (null, error set) when GLX is missing or no configuration renders to
    // that visual.
    static std::unique_ptr<CGlxContext> CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                           unsigned long visualId, std::string& error);

    // The X11 visual to create a window with so that CreateForX11Window
    // succeeds on it (RGB with 8 bits each, no alpha where possible, a 24-bit
    // depth buffer, double-buffered); 0 and error when there is none.
    static unsigned long ChooseX11VisualId(void* nativeDisplay, std::string& error);

    // Whether some configuration renders to windows of this visual.
    static bool SupportsX11Visual(void* nativeDisplay, unsigned long visualId);

    // Binds the context and its window to the calling thread.
    bool MakeCurrent();
    // Unbinds whatever GLX context is current on this thread.
    void ReleaseCurrent();
    // Shows the back buffer.
    bool SwapBuffers();
    // Sets the number of vertical retraces a swap waits for (0: none), where
    // the server or driver lets us; otherwise nothing.
    void SetSwapInterval(int interval);
    // Whether the context renders directly (in this process) rather than
    // through the X server.
    bool IsDirect() const;

    // The window's size as GLX reports it now.
    int GetWidth() const;
    int GetHeight() const;

private:
    struct SImpl;
    explicit CGlxContext(std::unique_ptr<SImpl> impl);
    std::unique_ptr<SImpl> m_impl;
};
