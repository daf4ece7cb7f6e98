// EGL on a Wayland display.
#include "platform/wayland/wayland_gl_context.h"

#include "platform/gl/egl_display.h"

#include <wayland-egl.h>

// Holds one EGL display, config and context for a Wayland connection, and makes, binds and swaps
// window surfaces that the caller keeps as untyped pointers. Create fills the object step by step;
// when a step fails, the half-built object is destroyed, so the destructor copes with a missing
// context. Surfaces have to be destroyed through DestroySurface before this object goes, since
// that call needs the display.
CWaylandGlContext::~CWaylandGlContext()
{
    if (m_display == nullptr) return;
    const EGLDisplay display = static_cast<EGLDisplay>(m_display);
    if (eglGetCurrentContext() == static_cast<EGLContext>(m_context))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != nullptr) eglDestroyContext(display, static_cast<EGLContext>(m_context));
    // The display goes with the Wayland connection: terminate it here, while
    // that connection still exists.
    eglTerminate(display);
}

std::unique_ptr<CWaylandGlContext> CWaylandGlContext::Create(wl_display* nativeDisplay, std::string& error)
{
    const EGLDisplay display = OpenEglDisplay(EGL_PLATFORM_WAYLAND_KHR, nativeDisplay, error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    std::unique_ptr<CWaylandGlContext> result(new CWaylandGlContext);
    // Stored before the next step that can fail, so that an early return terminates the display
    // through the destructor.
    result->m_display = display;
    const std::vector<EGLConfig> configs = EglWindowConfigs(display, error);
    if (configs.empty()) return nullptr;
    const int count = static_cast<int>(configs.size());
    // Opaque 8-bit channels (XRGB8888, which every compositor takes; EGL
    // lists deeper formats first): the first such, else one with alpha, else
    // the first.
    EGLConfig chosen = configs[0];
    int best = 0;
    for (int i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        const bool eightBits = red == 8 && green == 8 && blue == 8;
        // 8/8/8 with no alpha ranks 2, 8/8/8/8 ranks 1, and anything else, such as 10/10/10/2,
        // ranks 0.
        const int rank = eightBits && alpha == 0 ? 2 : eightBits && alpha == 8 ? 1 : 0;
        // The strict comparison keeps the first config of equal rank, and configs[0] when all rank
        // 0.
        if (rank > best) {
            best = rank;
            chosen = configs[i];
        }
        if (best == 2) break;
    }
    // CreateSurface uses this same config, because EGL binds a context only to a compatible
    // surface.
    result->m_config = chosen;
    const EGLContext context = CreateEglCompatibilityContext(display, chosen, error);
    if (context == EGL_NO_CONTEXT) return nullptr;
    result->m_context = context;
    return result;
}

void* CWaylandGlContext::CreateSurface(wl_egl_window* window, std::string& error)
{
    const EGLSurface surface = eglCreateWindowSurface(static_cast<EGLDisplay>(m_display),
                                                      static_cast<EGLConfig>(m_config),
                                                      reinterpret_cast<EGLNativeWindowType>(window), nullptr);
    if (surface == EGL_NO_SURFACE) {
        error = EglErrorText("cannot create an EGL surface on the Wayland surface");
        return nullptr;
    }
    return surface;
}

void CWaylandGlContext::DestroySurface(void* surface)
{
    if (surface == nullptr) return;
    const EGLDisplay display = static_cast<EGLDisplay>(m_display);
    // EGL puts off destroying a surface while it is current, so it is unbound first.
    if (eglGetCurrentSurface(EGL_DRAW) == static_cast<EGLSurface>(surface))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, static_cast<EGLSurface>(surface));
}

bool CWaylandGlContext::MakeCurrent(void* surface)
{
    const EGLDisplay display = static_cast<EGLDisplay>(m_display);
    const EGLSurface target = static_cast<EGLSurface>(surface);
    // Both surface and context are compared, as another context may be current on this thread. A
    // match skips the rebinding, which implies a flush.
    if (eglGetCurrentSurface(EGL_DRAW) == target && eglGetCurrentContext() == static_cast<EGLContext>(m_context))
        return true;
    if (!eglMakeCurrent(display, target, target, static_cast<EGLContext>(m_context))) return false;
    // The swap interval belongs to the surface that is current.
    eglSwapInterval(display, 0);
    return true;
}

// Unbinds whatever context is current on the calling thread; the context and its surfaces live on.
void CWaylandGlContext::ReleaseCurrent()
{
    eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool CWaylandGlContext::SwapBuffers(void* surface)
{
    // With the interval of 0 set in MakeCurrent, the swap does not wait for the display's refresh,
    // so it does not pace the caller.
    return eglSwapBuffers(static_cast<EGLDisplay>(m_display), static_cast<EGLSurface>(surface)) == EGL_TRUE;
}
