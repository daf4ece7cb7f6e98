// The OpenGL context of an X11 window: GLX where the X server offers it (its
// software path hands frames over in shared memory), EGL on X11 otherwise.
// ZELMORA_GL=egl in the environment asks for EGL, for comparison.
//
// The header carries no GLX, EGL or X11 types, so callers need none.
#pragma once

#include <memory>
#include <string>

class CEglContext;
class CGlxContext;

class CX11GlContext {
public:
    ~CX11GlContext();
    CX11GlContext(const CX11GlContext&) = delete;
    CX11GlContext& operator=(const CX11GlContext&) = delete;

    // A context drawing into an existing window whose visual is visualId
    // (nativeDisplay the Xlib Display*, window the X11 Window id): GLX when
    // it renders to that visual, else EGL. Null and error when neither can.
    static std::unique_ptr<CX11GlContext> CreateForX11Window(void* nativeDisplay, unsigned long window,
                                                             unsigned long visualId, std::string& error);

    // The visual to create a window with so that CreateForX11Window succeeds
    // on it (GLX's choice where GLX is used); 0 and error when there is none.
    static unsigned long ChooseX11VisualId(void* nativeDisplay, std::string& error);

    // Whether GLX or EGL renders to windows of this visual.
    static bool SupportsX11Visual(void* nativeDisplay, unsigned long visualId);

    bool MakeCurrent();
    void ReleaseCurrent();
    bool SwapBuffers();
    void SetSwapInterval(int interval);

    // "GLX" or "EGL": the binding in use.
    const char* BindingName() const;

private:
    CX11GlContext() = default;
    std::unique_ptr<CGlxContext> m_glx;
    std::unique_ptr<CEglContext> m_egl;
};
