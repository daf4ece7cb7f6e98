// GLX window contexts (GLX 1.3 frame buffer configurations).
#include "platform/gl/glx_context.h"

#include "platform/gl/extension_list.h"

#include <GL/glx.h>


#include "platform/gl/window_config_choice.h"

// The display and the X11 window belong to the caller. Only the GLX context and GLX window are
// destroyed by CGlxContext, so the display must stay open for as long as the object lives.
struct CGlxContext::SImpl {
    Display* display = nullptr;
    GLXContext context = nullptr;
    // The GLX drawable made over the X11 window, with an id of its own; binding, swapping and size
    // queries go through it.
    GLXWindow window = 0;
};

namespace {

// A null display counts as having no GLX. Version 1.4 passes on the minor number and 2.0 on the
// major, while 1.2 fails.
bool HasGlx13(Display* display)
{
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (display == nullptr || !glXQueryExtension(display, &errorBase, &eventBase)) return false;
    if (!glXQueryVersion(display, &major, &minor)) return false;
    return major > 1 || (major == 1 && minor >= 3);
}

bool HasExtension(Display* display, const char* name)
{
    return ExtensionListHas(glXQueryExtensionsString(display, DefaultScreen(display)), name);
}

// The window configuration for a visual: RGB 8 bits each, a 24-bit depth
// buffer, double-buffered, and the given visual (0: the first whose visual
// has no alpha, else any with a visual).
bool ChooseConfig(Display* display, unsigned long visualId, GLXFBConfig& chosen, std::string& error)
{
    // glXChooseFBConfig and the other configuration calls below belong to GLX 1.3, so the version
    // is tested before they are used.
    if (!HasGlx13(display)) {
        error = "the X server offers no GLX 1.3";
        return false;
    }
    // The colour and depth sizes are minimums to glXChooseFBConfig, so deeper configurations can
    // be in the result too.
    const int attributes[] = {
        GLX_X_RENDERABLE, True,
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
        GLX_DEPTH_SIZE, 24,
        GLX_DOUBLEBUFFER, True,
        None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count < 1) {
        if (configs != nullptr) XFree(configs);
        error = "no GLX configuration with RGB, a 24-bit depth buffer and double buffering";
        return false;
    }
    // Say visualId is 0 and the configurations have visual and alpha (0, 0), (0x21, 8) and (0x22,
    // 0): the first pass picks index 2. Without the last one, the second pass picks index 1.
    const int index = ChooseWindowConfig(
        count, visualId,
        [&](int i) {
            // Zero means no visual, so a configuration without one is not taken when visualId is
            // 0.
            int visual = 0;
            glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visual);
            return static_cast<unsigned long>(visual);
        },
        [&](int i) {
            int alpha = 0;
            glXGetFBConfigAttrib(display, configs[i], GLX_ALPHA_SIZE, &alpha);
            return alpha;
        });
    const bool found = index >= 0;
    // The chosen handle is copied out before XFree, which releases the array but not the
    // configurations it lists.
    if (found) chosen = configs[index];
    XFree(configs);
    if (!found) error = "no GLX configuration renders to this window's visual";
    return found;
}

}  // namespace

CGlxContext::CGlxContext(std::unique_ptr<SImpl> impl) : m_impl(std::move(impl)) {}

CGlxContext::~CGlxContext()
{
    if (!m_impl || m_impl->display == nullptr) return;
    // Unbinds only when this very context is current, so another context bound on the thread stays
    // bound. A context destroyed while current would live on until it is released.
    if (m_impl->context != nullptr && glXGetCurrentContext() == m_impl->context)
        glXMakeContextCurrent(m_impl->display, None, None, nullptr);
    // This removes only the GLX drawable; the X11 window beneath it stays with its owner.
    if (m_impl->window != 0) glXDestroyWindow(m_impl->display, m_impl->window);
    if (m_impl->context != nullptr) glXDestroyContext(m_impl->display, m_impl->context);
}

bool CGlxContext::IsAvailable(void* nativeDisplay)
{
    return HasGlx13(static_cast<Display*>(nativeDisplay));
}

std::unique_ptr<CGlxContext> CGlxContext::CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                             unsigned long visualId, std::string& error)
{
    auto impl = std::make_unique<SImpl>();
    impl->display = static_cast<Display*>(nativeDisplay);
    GLXFBConfig config = nullptr;
    if (!ChooseConfig(impl->display, visualId, config, error)) return nullptr;
    // A direct context when the driver can (Mesa's software rasteriser in
    // this process), else whatever the server gives. The compatibility
    // profile is what a context made this way always has.
    impl->context = glXCreateNewContext(impl->display, config, GLX_RGBA_TYPE, nullptr, True);
    if (impl->context == nullptr) {
        error = "cannot create a GLX context";
        return nullptr;
    }
    // The configuration must fit the visual the window was created with, or the X server rejects
    // the request. That is why ChooseConfig searched by visualId.
    impl->window = glXCreateWindow(impl->display, config, static_cast<Window>(window), nullptr);
    if (impl->window == 0) {
        error = "cannot create a GLX window on the window";
        // SImpl has no destructor, and no CGlxContext owns it yet, so the context must be
        // destroyed by hand on this path.
        glXDestroyContext(impl->display, impl->context);
        return nullptr;
    }
    return std::unique_ptr<CGlxContext>(new CGlxContext(std::move(impl)));
}

unsigned long CGlxContext::ChooseX11VisualId(void* nativeDisplay, std::string& error)
{
    Display* display = static_cast<Display*>(nativeDisplay);
    GLXFBConfig config = nullptr;
    if (!ChooseConfig(display, 0, config, error)) return 0;
    int visual = 0;
    glXGetFBConfigAttrib(display, config, GLX_VISUAL_ID, &visual);
    return static_cast<unsigned long>(visual);
}

bool CGlxContext::SupportsX11Visual(void* nativeDisplay, unsigned long visualId)
{
    std::string error;
    GLXFBConfig config = nullptr;
    // Zero is turned away first, because ChooseConfig reads it as a request for a suitable visual
    // of its own choosing and would succeed.
    return visualId != 0 && ChooseConfig(static_cast<Display*>(nativeDisplay), visualId, config, error);
}

bool CGlxContext::MakeCurrent()
{
    // The same GLX window serves for drawing and for reading.
    return glXMakeContextCurrent(m_impl->display, m_impl->window, m_impl->window, m_impl->context) == True;
}

void CGlxContext::ReleaseCurrent()
{
    glXMakeContextCurrent(m_impl->display, None, None, nullptr);
}

bool CGlxContext::SwapBuffers()
{
    // glXSwapBuffers returns nothing, so the result is true whatever happens.
    glXSwapBuffers(m_impl->display, m_impl->window);
    return true;
}

void CGlxContext::SetSwapInterval(int interval)
{
    // Both take effect on the current drawable.
    if (HasExtension(m_impl->display, "GLX_EXT_swap_control")) {
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        // The extension list is tested before the lookup because glXGetProcAddressARB can return a
        // non-null pointer for a function the driver does not support. If the pointer is null,
        // control falls through to the MESA variant.
        const auto setInterval = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (setInterval != nullptr) {
            setInterval(m_impl->display, m_impl->window, interval);
            return;
        }
    }
    if (HasExtension(m_impl->display, "GLX_MESA_swap_control")) {
        using SwapIntervalMesa = int (*)(unsigned);
        const auto setInterval = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        // The MESA function takes an unsigned count, so a negative interval becomes 0; -1 would
        // otherwise turn into 4294967295.
        if (setInterval != nullptr) setInterval(static_cast<unsigned>(interval < 0 ? 0 : interval));
    }
}

bool CGlxContext::IsDirect() const
{
    return glXIsDirect(m_impl->display, m_impl->context) == True;
}

int CGlxContext::GetWidth() const
{
    unsigned value = 0;
    glXQueryDrawable(m_impl->display, m_impl->window, GLX_WIDTH, &value);
    return static_cast<int>(value);
}

int CGlxContext::GetHeight() const
{
    unsigned value = 0;
    glXQueryDrawable(m_impl->display, m_impl->window, GLX_HEIGHT, &value);
    return static_cast<int>(value);
}
