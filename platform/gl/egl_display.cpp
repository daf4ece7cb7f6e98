/*
 * Takes a caller from a platform constant to an initialised display, its window configurations and
 * a context, with failure reported as an empty value plus text in error. OpenEglDisplay has to
 * come first: it checks the client extensions, initialises the display and binds desktop OpenGL,
 * and the other two functions work on the display it returns. The binding matters later, because
 * eglCreateContext makes a context for whichever API the calling thread has bound.
 */
#include "platform/gl/egl_display.h"

#include "platform/gl/extension_list.h"

#include <cstdio>

namespace {

// The client extension that offers a platform, and its older EXT name.
void PlatformExtensions(EGLenum platform, const char*& name, const char*& older)
{
    // Cleared first, so a platform without a second name leaves null and the caller skips the
    // fallback test.
    older = nullptr;
    switch (platform) {
    case EGL_PLATFORM_SURFACELESS_MESA: name = "EGL_MESA_platform_surfaceless"; break;
    case EGL_PLATFORM_WAYLAND_KHR: name = "EGL_KHR_platform_wayland"; older = "EGL_EXT_platform_wayland"; break;
    default: name = "EGL_KHR_platform_x11"; older = "EGL_EXT_platform_x11"; break;
    }
}

}  // namespace

std::string EglErrorText(const char* what)
{
    char code[16];
    // eglGetError also resets the stored error, so this must run once, straight after the call
    // that failed.
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

EGLDisplay OpenEglDisplay(EGLenum platform, void* nativeDisplay, std::string& error)
{
    // Without a display this asks for the client extensions. The answer can be null, which
    // ExtensionListHas treats as an empty list.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const char* needed = nullptr;
    const char* older = nullptr;
    PlatformExtensions(platform, needed, older);
    if (!ExtensionListHas(clientExtensions, needed) && !(older != nullptr && ExtensionListHas(clientExtensions, older))) {
        error = std::string("EGL lacks ") + needed + " (is Mesa's libEGL installed?)";
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(platform, nativeDisplay, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = EglErrorText("no EGL display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = EglErrorText("eglInitialize failed");
        return EGL_NO_DISPLAY;
    }
    // The bound API is per-thread state, so a context has to be created on the thread that ran
    // this.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglErrorText("this EGL offers no desktop OpenGL");
        return EGL_NO_DISPLAY;
    }
    return display;
}

std::vector<EGLConfig> EglWindowConfigs(EGLDisplay display, std::string& error)
{
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_NONE};
    EGLint count = 0;
    // With a null array the call only counts the matches; the second call fills a vector of that
    // size.
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count < 1) {
        error = EglErrorText("no EGL window configuration with desktop OpenGL and a 24-bit depth buffer");
        return {};
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(display, attributes, configs.data(), count, &count);
    // The second call rewrites count, so the vector is cut to the entries really filled.
    configs.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    return configs;
}

EGLContext CreateEglCompatibilityContext(EGLDisplay display, EGLConfig config, std::string& error)
{
    const EGLint compatibility[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
    // A refused attribute list is retried with none. The error text is set only when both attempts
    // fail.
    if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) error = EglErrorText("cannot create an OpenGL context");
    return context;
}
