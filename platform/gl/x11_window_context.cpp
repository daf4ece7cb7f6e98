// Choosing GLX or EGL for an X11 window.
#include "platform/gl/x11_window_context.h"

#include <cstdlib>
#include <cstring>

#include "platform/gl/egl_context.h"
#include "platform/gl/glx_context.h"

namespace {

// Only the exact value "egl" turns GLX off; with any other value, or none, the X server's GLX
// version decides. The variable is read again on each call.
bool GlxWanted(void* nativeDisplay)
{
    const char* choice = std::getenv("ZELMORA_GL");
    if (choice != nullptr && std::strcmp(choice, "egl") == 0) return false;
    return CGlxContext::IsAvailable(nativeDisplay);
}

}  // namespace

// Defined here, where both context classes are complete, because unique_ptr cannot delete the
// types the header only forward-declares.
CX11GlContext::~CX11GlContext() = default;

std::unique_ptr<CX11GlContext> CX11GlContext::CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                                 unsigned long visualId, std::string& error)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<CX11GlContext> result(new CX11GlContext());
    std::string glxError;
    // A visual that GLX cannot render to goes straight to EGL and leaves glxError empty.
    if (GlxWanted(nativeDisplay) && CGlxContext::SupportsX11Visual(nativeDisplay, visualId)) {
        result->m_glx = CGlxContext::CreateForX11Window(nativeDisplay, window, visualId, glxError);
        if (result->m_glx) return result;
    }
    result->m_egl = CEglContext::CreateForX11Window(nativeDisplay, window, visualId, error);
    if (result->m_egl) return result;
    // When GLX was tried too, both reasons are reported, GLX's first.
    if (!glxError.empty()) error = glxError + "; " + error;
    return nullptr;
}

unsigned long CX11GlContext::ChooseX11VisualId(void* nativeDisplay, std::string& error)
{
    if (GlxWanted(nativeDisplay)) {
        // A failure here may leave text in error even if EGL then finds a visual, so callers
        // should judge by the returned id.
        const unsigned long visual = CGlxContext::ChooseX11VisualId(nativeDisplay, error);
        if (visual != 0) return visual;
    }
    return CEglContext::ChooseX11VisualId(nativeDisplay, error);
}

bool CX11GlContext::SupportsX11Visual(void* nativeDisplay, unsigned long visualId)
{
    return (GlxWanted(nativeDisplay) && CGlxContext::SupportsX11Visual(nativeDisplay, visualId)) ||
           CEglContext::SupportsX11Visual(nativeDisplay, visualId);
}

bool CX11GlContext::MakeCurrent()
{
    // An object handed out by CreateForX11Window has exactly one of the two pointers set, so a
    // null m_glx means m_egl can be used. The methods below rely on the same rule.
    return m_glx ? m_glx->MakeCurrent() : m_egl->MakeCurrent();
}

void CX11GlContext::ReleaseCurrent()
{
    if (m_glx)
        m_glx->ReleaseCurrent();
    else
        m_egl->ReleaseCurrent();
}

bool CX11GlContext::SwapBuffers()
{
    return m_glx ? m_glx->SwapBuffers() : m_egl->SwapBuffers();
}

void CX11GlContext::SetSwapInterval(int interval)
{
    if (m_glx)
        m_glx->SetSwapInterval(interval);
    else
        m_egl->SetSwapInterval(interval);
}

const char* CX11GlContext::BindingName() const
{
    return m_glx ? "GLX" : "EGL";
}
