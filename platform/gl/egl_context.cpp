// EGL context creation for the headless (surfaceless Mesa) and X11 window
// cases. The EGL display of a platform is shared by every context of the
// process and is never terminated: terminating it would pull the ground
// from under other live contexts on the same display.
#include "platform/gl/egl_context.h"

#include "platform/gl/egl_display.h"
#include "platform/gl/window_config_choice.h"

// The EGL objects of one context. Each handle starts as its "none" value, which lets the
// destructor tell what was really created.
struct CEglContext::SImpl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

namespace {

// Takes the first configuration EGL offers for the surface type. The sizes are minimums, so the
// result may have deeper channels or a deeper depth buffer than asked for.
bool ChooseConfig(EGLDisplay display, EGLint surfaceType, EGLConfig& config, std::string& error)
{
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, surfaceType,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        error = EglErrorText("no EGL configuration with desktop OpenGL, RGBA and a 24-bit depth buffer");
        return false;
    }
    return true;
}

}  // namespace

CEglContext::CEglContext(std::unique_ptr<SImpl> impl) : m_impl(std::move(impl)) {}

// Releases whatever was created, which may be a context without a surface when creation stopped
// halfway.
CEglContext::~CEglContext()
{
    if (!m_impl || m_impl->display == EGL_NO_DISPLAY) return;
    // EGL puts off destroying a context or surface that is still current, so it is unbound first.
    // The test leaves another context that is current on this thread alone.
    if (eglGetCurrentContext() == m_impl->context) {
        eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (m_impl->surface != EGL_NO_SURFACE) eglDestroySurface(m_impl->display, m_impl->surface);
    if (m_impl->context != EGL_NO_CONTEXT) eglDestroyContext(m_impl->display, m_impl->context);
}

// Opens the surfaceless display, picks a pbuffer configuration, then creates the context and an
// offscreen surface of the given size. Each step needs the result of the one before; a failure
// returns null. The new context is not made current here.
std::unique_ptr<CEglContext> CEglContext::CreateHeadless(int width, int height, std::string& error)
{
    if (width < 1 || height < 1) {
        error = "the frame size must be at least 1x1";
        return nullptr;
    }
    auto impl = std::make_unique<SImpl>();
    impl->display = OpenEglDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, error);
    if (impl->display == EGL_NO_DISPLAY) return nullptr;
    EGLConfig config;
    if (!ChooseConfig(impl->display, EGL_PBUFFER_BIT, config, error)) return nullptr;
    impl->context = CreateEglCompatibilityContext(impl->display, config, error);
    if (impl->context == EGL_NO_CONTEXT) return nullptr;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    impl->surface = eglCreatePbufferSurface(impl->display, config, surfaceAttributes);
    // Wrapped before the surface is checked, so that on failure the destructor frees the context
    // already created.
    std::unique_ptr<CEglContext> result(new CEglContext(std::move(impl)));
    if (result->m_impl->surface == EGL_NO_SURFACE) {
        error = EglErrorText("cannot create a pbuffer of that size");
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
    const std::vector<EGLConfig> configs = EglWindowConfigs(display, error);
    if (configs.empty()) return false;
    const int count = static_cast<int>(configs.size());
    // The choice works on plain indices; the two callbacks look up the visual and the alpha size
    // of a configuration when asked.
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
    // A negative index means no match: the chosen configuration is then left unset, and callers
    // must not use it.
    if (found) chosen = configs[index];
    if (!found) error = "no EGL configuration renders to this window's visual";
    return found;
}

}  // namespace

// Follows the same steps as CreateHeadless, but on the caller's X display and with a window
// surface. The visual must be the one the window was created with, because EGL refuses a surface
// whose configuration does not match the window.
std::unique_ptr<CEglContext> CEglContext::CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                             unsigned long visualId, std::string& error)
{
    auto impl = std::make_unique<SImpl>();
    impl->display = OpenEglDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, error);
    if (impl->display == EGL_NO_DISPLAY) return nullptr;
    EGLConfig config;
    if (!ChooseX11Config(impl->display, visualId, config, error)) return nullptr;
    impl->context = CreateEglCompatibilityContext(impl->display, config, error);
    if (impl->context == EGL_NO_CONTEXT) return nullptr;
    EGLNativeWindowType nativeWindow = static_cast<EGLNativeWindowType>(window);
    impl->surface = eglCreateWindowSurface(impl->display, config, nativeWindow, nullptr);
    // As in the headless case, ownership passes first so that a failed surface does not leak the
    // context.
    std::unique_ptr<CEglContext> result(new CEglContext(std::move(impl)));
    if (result->m_impl->surface == EGL_NO_SURFACE) {
        error = EglErrorText("cannot create an EGL surface on the window");
        return nullptr;
    }
    return result;
}

// Gives the visual to create a window with, before any window exists; the same id can then be
// passed to CreateForX11Window. Returns 0 on failure.
unsigned long CEglContext::ChooseX11VisualId(void* nativeDisplay, std::string& error)
{
    const EGLDisplay display = OpenEglDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, error);
    if (display == EGL_NO_DISPLAY) return 0;
    EGLConfig config;
    // Visual 0 leaves the choice open, with a preference for a visual without alpha.
    if (!ChooseX11Config(display, 0, config, error)) return 0;
    EGLint visual = 0;
    eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual);
    return static_cast<unsigned long>(visual);
}

// Runs the same search as CreateForX11Window without creating anything, and drops the error text.
bool CEglContext::SupportsX11Visual(void* nativeDisplay, unsigned long visualId)
{
    std::string error;
    const EGLDisplay display = OpenEglDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, error);
    EGLConfig config;
    // Visual 0 is turned away here because ChooseX11Config would read it as a free choice and
    // could report a match.
    return display != EGL_NO_DISPLAY && visualId != 0 && ChooseX11Config(display, visualId, config, error);
}

// Binds the context to the calling thread, with the one surface for both drawing and reading.
bool CEglContext::MakeCurrent()
{
    return eglMakeCurrent(m_impl->display, m_impl->surface, m_impl->surface, m_impl->context) == EGL_TRUE;
}

void CEglContext::ReleaseCurrent()
{
    // Unbinds whichever context is current on the calling thread, even if it is not this one.
    eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Shows the finished frame of a window; on a pbuffer, which has no back buffer to show, EGL does
// nothing.
bool CEglContext::SwapBuffers()
{
    return eglSwapBuffers(m_impl->display, m_impl->surface) == EGL_TRUE;
}

// The interval applies to the surface current on the calling thread, so MakeCurrent has to come
// first. An interval of 0 swaps without waiting for the display.
void CEglContext::SetSwapInterval(int interval)
{
    eglSwapInterval(m_impl->display, interval);
}

// Asks EGL on each call instead of keeping the size from creation; a failed query gives 0.
int CEglContext::GetWidth() const
{
    EGLint value = 0;
    eglQuerySurface(m_impl->display, m_impl->surface, EGL_WIDTH, &value);
    return value;
}

int CEglContext::GetHeight() const
{
    // Stays 0 if the query fails, so callers dividing by the height need to check it.
    EGLint value = 0;
    eglQuerySurface(m_impl->display, m_impl->surface, EGL_HEIGHT, &value);
    return value;
}
