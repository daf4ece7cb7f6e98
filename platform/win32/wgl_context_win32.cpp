// Pixel format, WGL context and swap interval.
#include "platform/win32/wgl_context_win32.h"

#include "platform/gl/extension_list.h"

namespace {

// WGL_EXT_swap_control and WGL_EXT_extensions_string, looked up at run time.
using SwapIntervalFunction = BOOL(WINAPI*)(int);
using ExtensionsStringFunction = const char*(WINAPI*)();

// Returns the driver's function cast to the given type, or null when the name is unknown.
// wglGetProcAddress answers only while a context is current, so Create calls this after
// wglMakeCurrent.
template <typename Function>
Function LookUp(const char* name)
{
    PROC address = ::wglGetProcAddress(name);
    // Some drivers answer 1, 2, 3 or -1 for names they do not know.
    const auto value = reinterpret_cast<INT_PTR>(address);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

// Checks run in order and the first failure gives the text: 32 colour bits with no depth buffer
// reports the depth buffer, while 16 colour and 16 depth bits pass.
std::string PixelFormatProblem(const PIXELFORMATDESCRIPTOR& format)
{
    if (!(format.dwFlags & PFD_DRAW_TO_WINDOW)) return "it cannot draw to a window";
    if (!(format.dwFlags & PFD_SUPPORT_OPENGL)) return "it does not support OpenGL";
    if (!(format.dwFlags & PFD_DOUBLEBUFFER)) return "it is not double-buffered";
    if (format.iPixelType != PFD_TYPE_RGBA) return "it is not RGBA";
    if (format.cColorBits < 15) return "it has fewer than 15 colour bits";
    if (format.cDepthBits < 16) return "its depth buffer has fewer than 16 bits";
    return std::string();
}

PIXELFORMATDESCRIPTOR RequestedPixelFormat()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

bool CWglContext::Create(HDC dc)
{
    // Lets Create be called again without leaking the earlier context, and leaves nothing held
    // over if a later step fails.
    Delete();
    m_error.clear();
    const PIXELFORMATDESCRIPTOR requested = RequestedPixelFormat();
    const int format = ::ChoosePixelFormat(dc, &requested);
    if (format == 0) {
        m_error = "the display offers no pixel format for OpenGL";
        return false;
    }
    PIXELFORMATDESCRIPTOR chosen{};
    // ChoosePixelFormat returns only the nearest match, which may lack what was asked for, so the
    // format is read back and judged.
    if (::DescribePixelFormat(dc, format, sizeof chosen, &chosen) == 0) {
        m_error = "the display's pixel format cannot be read";
        return false;
    }
    const std::string problem = PixelFormatProblem(chosen);
    if (!problem.empty()) {
        m_error = "the display's best pixel format does not fit: " + problem;
        return false;
    }
    // Windows lets a window's pixel format be set only once, so every check comes before this
    // call. wglCreateContext needs the format already set.
    if (!::SetPixelFormat(dc, format, &chosen)) {
        m_error = "the pixel format cannot be set on the window";
        return false;
    }
    m_context = ::wglCreateContext(dc);
    if (!m_context) {
        m_error = "no OpenGL context can be made for the window";
        return false;
    }
    if (!::wglMakeCurrent(dc, m_context)) {
        m_error = "the OpenGL context cannot be made current";
        // Brings m_context back to null, so IsCurrent() is false after the failure; Delete leaves
        // m_error alone.
        Delete();
        return false;
    }
    // One frame per display refresh at most, where the driver lets us ask.
    const auto extensions = LookUp<ExtensionsStringFunction>("wglGetExtensionsStringEXT");
    const auto swapInterval = LookUp<SwapIntervalFunction>("wglSwapIntervalEXT");
    // Each test guards the next: a null pointer is never called, and the interval is set only if
    // the extension is listed. Failure here just leaves m_synchronised false; Create still
    // succeeds.
    m_synchronised = extensions && swapInterval && ExtensionListHas(extensions(), "WGL_EXT_swap_control") &&
                     swapInterval(1);
    return true;
}

void CWglContext::Delete()
{
    if (m_context) {
        // Releases the context only if it is current on this thread, so another context made
        // current since stays bound.
        if (::wglGetCurrentContext() == m_context) ::wglMakeCurrent(nullptr, nullptr);
        ::wglDeleteContext(m_context);
    }
    // Null makes a repeated Delete harmless, as when the destructor follows an explicit call.
    m_context = nullptr;
    m_synchronised = false;
}
