// A popup window that is created but never shown, with the saver's WGL
// context on its device context, drawing into a framebuffer object
// (OpenGL 3.0, or ARB_framebuffer_object / EXT_framebuffer_object on older
// drivers; the entry points come from wglGetProcAddress).
#include "platform/win32/offscreen_gl_win32.h"

#include <windows.h>

#include <GL/gl.h>

#include "platform/win32/wgl_context_win32.h"

namespace {

constexpr wchar_t ClassName[] = L"ZelmoraOffscreenGl";

// The window carries the context only.
constexpr int WindowSize = 16;

// Framebuffer object names and entry points, as OpenGL 3.0 and
// ARB_framebuffer_object define them (EXT_framebuffer_object's are the same
// with an EXT suffix and the same values).
constexpr GLenum Framebuffer = 0x8D40;          // GL_FRAMEBUFFER
constexpr GLenum Renderbuffer = 0x8D41;         // GL_RENDERBUFFER
constexpr GLenum ColourAttachment0 = 0x8CE0;    // GL_COLOR_ATTACHMENT0
constexpr GLenum DepthAttachment = 0x8D00;      // GL_DEPTH_ATTACHMENT
constexpr GLenum FramebufferComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE
constexpr GLenum MaxRenderbufferSize = 0x84E8;  // GL_MAX_RENDERBUFFER_SIZE
constexpr GLenum Rgba8 = 0x8058;                // GL_RGBA8
constexpr GLenum DepthComponent24 = 0x81A6;     // GL_DEPTH_COMPONENT24

// Filled by FindFramebufferCalls and kept with each context, since WGL entry points are only sure
// to work with the kind of context they were looked up in.
struct SFramebufferCalls {
    void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint) = nullptr;
    GLenum(APIENTRY* CheckFramebufferStatus)(GLenum) = nullptr;
    void(APIENTRY* FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void(APIENTRY* GenRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* DeleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* BindRenderbuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
};

// One entry point by its core name, else its EXT name.
template <typename Function>
bool Find(Function& function, const char* name)
{
    // wglGetProcAddress answers only while a context is current, so the lookup must follow the
    // context's creation. The EXT name, such as glGenFramebuffersEXT, is tried only when the core
    // name gives null.
    PROC found = ::wglGetProcAddress(name);
    if (!found) found = ::wglGetProcAddress((std::string(name) + "EXT").c_str());
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
    return function != nullptr;
}

bool FindFramebufferCalls(SFramebufferCalls& f)
{
    // The chain stops at the first entry point that is not found and leaves the later ones null.
    // Create gives up in that case, before any object name is generated.
    return Find(f.GenFramebuffers, "glGenFramebuffers") && Find(f.DeleteFramebuffers, "glDeleteFramebuffers") &&
           Find(f.BindFramebuffer, "glBindFramebuffer") &&
           Find(f.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
           Find(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           Find(f.GenRenderbuffers, "glGenRenderbuffers") && Find(f.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
           Find(f.BindRenderbuffer, "glBindRenderbuffer") && Find(f.RenderbufferStorage, "glRenderbufferStorage");
}

bool RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_OWNDC gives the window one device context for its whole life, so the pixel format and the
    // WGL context stay tied to the same one.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ClassName;
    // The class is never unregistered, so a second Create in the same process finds it there
    // already, which counts as success.
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// Owns everything Create makes, in whatever state it stopped: null handles and zero names mark the
// steps not reached, and the destructor skips those.
struct COffscreenGl::SParts {
    HWND Window = nullptr;
    HDC Dc = nullptr;
    CWglContext Context;
    SFramebufferCalls Calls;
    GLuint Framebuffer = 0;
    GLuint Colour = 0;
    GLuint Depth = 0;

    ~SParts()
    {
        // OpenGL objects can be deleted only while their context is current. After a lookup that
        // failed partway the names are still 0, so no missing delete function is called.
        if (Context.IsCurrent() && Calls.BindFramebuffer) {
            // Inside this struct the plain name Framebuffer is the object's name; the leading ::
            // picks the GL_FRAMEBUFFER constant.
            Calls.BindFramebuffer(::Framebuffer, 0);
            if (Framebuffer) Calls.DeleteFramebuffers(1, &Framebuffer);
            if (Colour) Calls.DeleteRenderbuffers(1, &Colour);
            if (Depth) Calls.DeleteRenderbuffers(1, &Depth);
        }
        // The context goes before the device context it was made on, and that before its window.
        Context.Delete();
        if (Dc) ::ReleaseDC(Window, Dc);
        if (Window) ::DestroyWindow(Window);
    }
};

COffscreenGl::COffscreenGl(std::unique_ptr<SParts> parts) : m_parts(std::move(parts)) {}

// Defined here, where SParts is complete, as unique_ptr needs in order to delete it.
COffscreenGl::~COffscreenGl() = default;

std::unique_ptr<COffscreenGl> COffscreenGl::Create(int width, int height, std::string& error)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance)) {
        error = "cannot register a window class for OpenGL";
        return nullptr;
    }
    // From here on each early return destroys parts, which undoes the steps already done.
    auto parts = std::make_unique<SParts>();
    // Without WS_VISIBLE the window stays hidden. Its size has nothing to do with the picture's.
    parts->Window = ::CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, L"Zelmora", WS_POPUP | WS_CLIPCHILDREN |
                                      WS_CLIPSIBLINGS, 0, 0, WindowSize, WindowSize, nullptr, nullptr, instance,
                                      nullptr);
    if (!parts->Window) {
        error = "cannot create a window for OpenGL";
        return nullptr;
    }
    parts->Dc = ::GetDC(parts->Window);
    if (!parts->Dc) {
        error = "the window for OpenGL has no device context";
        return nullptr;
    }
    if (!parts->Context.Create(parts->Dc)) {
        error = parts->Context.Error();
        return nullptr;
    }
    SFramebufferCalls& f = parts->Calls;
    if (!FindFramebufferCalls(f)) {
        error = "this OpenGL has no framebuffer objects";
        return nullptr;
    }
    GLint largest = 0;
    glGetIntegerv(MaxRenderbufferSize, &largest);
    // A side equal to the limit is accepted: with a limit of 16384, 16384 passes and 16385 is
    // refused. If the query sets nothing, largest stays 0 and any positive size is refused.
    if (width > largest || height > largest) {
        error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is larger than this OpenGL draws (" + std::to_string(largest) + " a side)";
        return nullptr;
    }
    f.GenRenderbuffers(1, &parts->Colour);
    // RenderbufferStorage acts on the renderbuffer bound at that moment, so each one is bound
    // before its storage is allocated.
    f.BindRenderbuffer(Renderbuffer, parts->Colour);
    f.RenderbufferStorage(Renderbuffer, Rgba8, width, height);
    f.GenRenderbuffers(1, &parts->Depth);
    f.BindRenderbuffer(Renderbuffer, parts->Depth);
    f.RenderbufferStorage(Renderbuffer, DepthComponent24, width, height);
    f.GenFramebuffers(1, &parts->Framebuffer);
    // This binding is left in place when Create returns; it is what sends the caller's drawing and
    // reading to the picture instead of the window.
    f.BindFramebuffer(::Framebuffer, parts->Framebuffer);
    f.FramebufferRenderbuffer(::Framebuffer, ColourAttachment0, Renderbuffer, parts->Colour);
    f.FramebufferRenderbuffer(::Framebuffer, DepthAttachment, Renderbuffer, parts->Depth);
    // Both checks are needed: an incomplete framebuffer need not raise an error, and glGetError
    // also reports a failed allocation of the storage above.
    if (f.CheckFramebufferStatus(::Framebuffer) != FramebufferComplete || glGetError() != GL_NO_ERROR) {
        error = "cannot make a framebuffer object of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels";
        return nullptr;
    }
    // The draw and read buffers are state of the bound framebuffer object, so they are set after
    // the binding.
    glDrawBuffer(ColourAttachment0);
    glReadBuffer(ColourAttachment0);
    // A new context's viewport starts at the size of its window, here 16x16; without this call the
    // drawing would be scaled into that corner of the picture.
    glViewport(0, 0, width, height);
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<COffscreenGl>(new COffscreenGl(std::move(parts)));
}
