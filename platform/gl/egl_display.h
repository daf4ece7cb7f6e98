// What every EGL context of ours starts from, whatever it draws to: the
// platform's display, the window configurations, the compatibility context.
// Internal to the platform layer (it carries EGL types).
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_PLATFORM_X11_KHR
#define EGL_PLATFORM_X11_KHR 0x31D5
#endif
#ifndef EGL_PLATFORM_WAYLAND_KHR
#define EGL_PLATFORM_WAYLAND_KHR 0x31D8
#endif

// "what (EGL error 0x3003)", with EGL's last error.
std::string EglErrorText(const char* what);

// Initialises the display of a platform (surfaceless Mesa, X11 or Wayland)
// for desktop OpenGL, or returns EGL_NO_DISPLAY and sets error.
EGLDisplay OpenEglDisplay(EGLenum platform, void* nativeDisplay, std::string& error);

// Every configuration that draws desktop OpenGL into windows with 8-bit red,
// green and blue and a 24-bit depth buffer, in EGL's order; empty and error
// when there is none.
std::vector<EGLConfig> EglWindowConfigs(EGLDisplay display, std::string& error);

// A compatibility-profile context (asked for explicitly; older EGLs without
// profile attributes give one by default), or EGL_NO_CONTEXT and error.
EGLContext CreateEglCompatibilityContext(EGLDisplay display, EGLConfig config, std::string& error);
