// EGL context creation for the headless (surfaceless Mesa) and X11 window
// cases. The EGL display of a platform is shared by every context of the
// process and is never terminated: terminating it would pull the ground
// from under other live contexts on the same display.
#include "platform/gl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gl/window_config_choice.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_PLATFORM_X11_KHR
#define EGL_PLATFORM_X11_KHR 0x31D5
#endif

struct CEglContext::SImpl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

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
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

// Initialises the display of a platform, or returns EGL_NO_DISPLAY.
EGLDisplay OpenDisplay(EGLenum platform, void* nativeDisplay, std::string& error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const char* needed = platform == EGL_PLATFORM_SURFACELESS_MESA ? "EGL_MESA_platform_surfaceless"
                                                                   : "EGL_KHR_platform_x11";
    if (!HasExtension(clientExtensions, needed) &&
        !(platform == EGL_PLATFORM_X11_KHR && HasExtension(clientExtensions, "EGL_EXT_platform_x11"))) {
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
        error = ErrorText("no EGL display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = ErrorText("eglInitialize failed");
        return EGL_NO_DISPLAY;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = ErrorText("this EGL offers no desktop OpenGL");
        return EGL_NO_DISPLAY;
    }
    return display;
}

bool ChooseConfig(EGLDisplay display, EGLint surfaceType, EGLConfig& config, std::string& error)
{
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, surfaceType,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        error = ErrorText("no EGL configuration with desktop OpenGL, RGBA and a 24-bit depth buffer");
        return false;
    }
    return true;
}

EGLContext MakeContext(EGLDisplay display, EGLConfig config, std::string& error)
{
    // Ask for the compatibility profile explicitly; older EGLs without
    // profile attributes give one by default.
    const EGLint compatibility[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
    if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) error = ErrorText("cannot create an OpenGL context");
    return context;
}

}  // namespace

CEglContext::CEglContext(std::unique_ptr<SImpl> impl) : m_impl(std::move(impl)) {}

CEglContext::~CEglContext()
{
    if (!m_impl || m_impl->display == EGL_NO_DISPLAY) return;
    if (eglGetCurrentContext() == m_impl->context) {
        eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (m_impl->surface != EGL_NO_SURFACE) eglDestroySurface(m_impl->display, m_impl->surface);
    if (m_impl->context != EGL_NO_CONTEXT) eglDestroyContext(m_impl->display, m_impl->context);
}

std::unique_ptr<CEglContext> CEglContext::CreateHeadless(int width, int height, std::string& error)
{
    if (width < 1 || height < 1) {
        error = "the frame size must be at least 1x1";
        return nullptr;
    }
    auto impl = std::make_unique<SImpl>();
    impl->display = OpenDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, error);
    if (impl->display == EGL_NO_DISPLAY) return nullptr;
    EGLConfig config;
    if (!ChooseConfig(impl->display, EGL_PBUFFER_BIT, config, error)) return nullptr;
    impl->context = MakeContext(impl->display, config, error);
    if (impl->context == EGL_NO_CONTEXT) return nullptr;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    impl->surface = eglCreatePbufferSurface(impl->display, config, surfaceAttributes);
    std::unique_ptr<CEglContext> result(new CEglContext(std::move(impl)));
    if (result->m_impl->surface == EGL_NO_SURFACE) {
        error = ErrorText("cannot create a pbuffer of that size");
        return nullptr;
    }
    return result;
}

namespace {

// The window configuration for an X11 visual: RGB 8 bits each, a 24-bit depth
// buffer, desktop OpenGL, and the given native visual (0: the first such
// configuration whose visual has no alpha, else any).
bool ChooseX11Config(EGLDisplay display, unsigned long visualId, EGLConfig& chosen, std::string& error)
{
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count < 1) {
        error = ErrorText("no EGL window configuration with desktop OpenGL and a 24-bit depth buffer");
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(display, attributes, configs.data(), count, &count);
    const int index = ChooseWindowConfig(
        count, visualId,
        [&](int i) {
            EGLint visual = 0;
            eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
            return static_cast<unsigned long>(visual);
        },
        [&](int i) {
            EGLint alpha = 0;
            eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
            return alpha;
        });
    const bool found = index >= 0;
    if (found) chosen = configs[index];
    if (!found) error = "no EGL configuration renders to this window's visual";
    return found;
}

}  // namespace

std::unique_ptr<CEglContext> CEglContext::CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                             unsigned long visualId, std::string& error)
{
    auto impl = std::make_unique<SImpl>();
    impl->display = OpenDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, error);
    if (impl->display == EGL_NO_DISPLAY) return nullptr;
    EGLConfig config;
    if (!ChooseX11Config(impl->display, visualId, config, error)) return nullptr;
    impl->context = MakeContext(impl->display, config, error);
    if (impl->context == EGL_NO_CONTEXT) return nullptr;
    EGLNativeWindowType nativeWindow = static_cast<EGLNativeWindowType>(window);
    impl->surface = eglCreateWindowSurface(impl->display, config, nativeWindow, nullptr);
    std::unique_ptr<CEglContext> result(new CEglContext(std::move(impl)));
    if (result->m_impl->surface == EGL_NO_SURFACE) {
        error = ErrorText("cannot create an EGL surface on the window");
        return nullptr;
    }
    return result;
}

unsigned long CEglContext::ChooseX11VisualId(void* nativeDisplay, std::string& error)
{
    const EGLDisplay display = OpenDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, error);
    if (display == EGL_NO_DISPLAY) return 0;
    EGLConfig config;
    if (!ChooseX11Config(display, 0, config, error)) return 0;
    EGLint visual = 0;
    eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual);
    return static_cast<unsigned long>(visual);
}

bool CEglContext::SupportsX11Visual(void* nativeDisplay, unsigned long visualId)
{
    std::string error;
    const EGLDisplay display = OpenDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, error);
    EGLConfig config;
    return display != EGL_NO_DISPLAY && visualId != 0 && ChooseX11Config(display, visualId, config, error);
}

bool CEglContext::MakeCurrent()
{
    return eglMakeCurrent(m_impl->display, m_impl->surface, m_impl->surface, m_impl->context) == EGL_TRUE;
}

void CEglContext::ReleaseCurrent()
{
    eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool CEglContext::SwapBuffers()
{
    return eglSwapBuffers(m_impl->display, m_impl->surface) == EGL_TRUE;
}

void CEglContext::SetSwapInterval(int interval)
{
    eglSwapInterval(m_impl->display, interval);
}

int CEglContext::GetWidth() const
{
    EGLint value = 0;
    eglQuerySurface(m_impl->display, m_impl->surface, EGL_WIDTH, &value);
    return value;
}

int CEglContext::GetHeight() const
{
    EGLint value = 0;
    eglQuerySurface(m_impl->display, m_impl->surface, EGL_HEIGHT, &value);
    return value;
}
