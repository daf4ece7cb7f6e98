// One OpenGL context through EGL on a Wayland display, drawing into any
// number of window surfaces (one per output), made current on one at a time.
// A desktop OpenGL compatibility context, RGB with 8 bits each and no alpha
// (a full-screen surface must be opaque), and a 24-bit depth buffer.
//
// The header carries no EGL or Wayland types, so callers need neither.
#pragma once

#include <memory>
#include <string>

struct wl_display;
struct wl_egl_window;

class CWaylandGlContext {
public:
    ~CWaylandGlContext();
    CWaylandGlContext(const CWaylandGlContext&) = delete;
    CWaylandGlContext& operator=(const CWaylandGlContext&) = delete;

    // Null and error when the display offers no such OpenGL.
    static std::unique_ptr<CWaylandGlContext> Create(wl_display* display, std::string& error);

    // A window surface on an EGL window; an opaque handle, null on failure.
    void* CreateSurface(wl_egl_window* window, std::string& error);
    void DestroySurface(void* surface);

    // Binds the context and the surface to the calling thread; the first
    // time with no wait for a frame on swaps (the host paces each surface by
    // its frame callbacks, and a hidden surface must not stop the others).
    bool MakeCurrent(void* surface);
    void ReleaseCurrent();
    bool SwapBuffers(void* surface);

private:
    CWaylandGlContext() = default;
    void* m_display = nullptr;
    void* m_config = nullptr;
    void* m_context = nullptr;
};
