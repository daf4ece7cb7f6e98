// EGL on a Wayland display.
#include "platform/wayland/wayland_gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-egl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#ifndef EGL_PLATFORM_WAYLAND_KHR
#define EGL_PLATFORM_WAYLAND_KHR 0x31D8
#endif

namespace {

std::string ErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == list || p[-1] == ' ') && (p[length] == '\0' || p[length] == ' ')) return true;
    }
    return false;
}

}  // namespace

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
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_KHR_platform_wayland") &&
        !HasExtension(clientExtensions, "EGL_EXT_platform_wayland")) {
        error = "EGL offers no Wayland platform (is Mesa's libEGL installed?)";
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, nativeDisplay, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = ErrorText("no EGL display on the Wayland connection");
        return nullptr;
    }
    std::unique_ptr<CWaylandGlContext> result(new CWaylandGlContext);
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = ErrorText("eglInitialize failed");
        return nullptr;
    }
    result->m_display = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = ErrorText("this EGL offers no desktop OpenGL");
        return nullptr;
    }
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count < 1) {
        error = ErrorText("no EGL window configuration with desktop OpenGL and a 24-bit depth buffer");
        return nullptr;
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(display, attributes, configs.data(), count, &count);
    // Opaque 8-bit channels (XRGB8888, which every compositor takes; EGL
    // lists deeper formats first): the first such, else one with alpha, else
    // the first.
    EGLConfig chosen = configs[0];
    int best = 0;
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        const bool eightBits = red == 8 && green == 8 && blue == 8;
        const int rank = eightBits && alpha == 0 ? 2 : eightBits && alpha == 8 ? 1 : 0;
        if (rank > best) {
            best = rank;
            chosen = configs[i];
        }
        if (best == 2) break;
    }
    result->m_config = chosen;
    const EGLint compatibility[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, chosen, EGL_NO_CONTEXT, compatibility);
    if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, chosen, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        error = ErrorText("cannot create an OpenGL context");
        return nullptr;
    }
    result->m_context = context;
    return result;
}

void* CWaylandGlContext::CreateSurface(wl_egl_window* window, std::string& error)
{
    const EGLSurface surface = eglCreateWindowSurface(static_cast<EGLDisplay>(m_display),
                                                      static_cast<EGLConfig>(m_config),
                                                      reinterpret_cast<EGLNativeWindowType>(window), nullptr);
    if (surface == EGL_NO_SURFACE) {
        error = ErrorText("cannot create an EGL surface on the Wayland surface");
        return nullptr;
    }
    return surface;
}

void CWaylandGlContext::DestroySurface(void* surface)
{
    if (surface == nullptr) return;
    const EGLDisplay display = static_cast<EGLDisplay>(m_display);
    if (eglGetCurrentSurface(EGL_DRAW) == static_cast<EGLSurface>(surface))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, static_cast<EGLSurface>(surface));
}

bool CWaylandGlContext::MakeCurrent(void* surface)
{
    const EGLDisplay display = static_cast<EGLDisplay>(m_display);
    const EGLSurface target = static_cast<EGLSurface>(surface);
    if (eglGetCurrentSurface(EGL_DRAW) == target && eglGetCurrentContext() == static_cast<EGLContext>(m_context))
        return true;
    if (!eglMakeCurrent(display, target, target, static_cast<EGLContext>(m_context))) return false;
    // The swap interval belongs to the surface that is current.
    eglSwapInterval(display, 0);
    return true;
}

void CWaylandGlContext::ReleaseCurrent()
{
    eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool CWaylandGlContext::SwapBuffers(void* surface)
{
    return eglSwapBuffers(static_cast<EGLDisplay>(m_display), static_cast<EGLSurface>(surface)) == EGL_TRUE;
}
