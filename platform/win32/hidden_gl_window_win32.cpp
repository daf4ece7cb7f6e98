// A popup window that is created but never shown, with the saver's WGL
// context on its device context.
#include "platform/win32/hidden_gl_window_win32.h"

#include <windows.h>

#include <GL/gl.h>

#include "platform/win32/wgl_context_win32.h"

namespace {

// Builds a window, its device context and a WGL context, in that order, for drawing out of sight.
// SParts owns all three and starts empty; Create fills it step by step, so an early return with an
// error text also destroys what was made so far. Only a complete set is handed to a
// CHiddenGlWindow.
constexpr wchar_t ClassName[] = L"ZelmoraHiddenGlWindow";

bool RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ClassName;
    // A second Create in the same process finds the class already there, which counts as success.
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

struct CHiddenGlWindow::SParts {
    HWND Window = nullptr;
    HDC Dc = nullptr;
    CWglContext Context;

    // Undoes creation in reverse: the context goes before its device context, the window last.
    ~SParts()
    {
        Context.Delete();
        if (Dc) ::ReleaseDC(Window, Dc);
        if (Window) ::DestroyWindow(Window);
    }
};

CHiddenGlWindow::CHiddenGlWindow(std::unique_ptr<SParts> parts) : m_parts(std::move(parts)) {}

// Defaulted here because unique_ptr can delete SParts only where the type is complete.
CHiddenGlWindow::~CHiddenGlWindow() = default;

std::unique_ptr<CHiddenGlWindow> CHiddenGlWindow::Create(int width, int height, std::string& error)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance)) {
        error = "cannot register a window class to draw in";
        return nullptr;
    }
    auto parts = std::make_unique<SParts>();
    // WS_POPUP has no frame, so the window is its client area; it is never
    // shown, so it may be larger than the screen.
    parts->Window = ::CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, L"Zelmora", WS_POPUP | WS_CLIPCHILDREN |
                                      WS_CLIPSIBLINGS, 0, 0, width, height, nullptr, nullptr, instance, nullptr);
    if (!parts->Window) {
        error = "cannot create a window to draw in";
        return nullptr;
    }
    RECT client{};
    ::GetClientRect(parts->Window, &client);
    // Windows may limit the size it grants, which would cut the picture.
    if (client.right - client.left < width || client.bottom - client.top < height) {
        error = "the window to draw in is only " + std::to_string(client.right - client.left) + "x" +
                std::to_string(client.bottom - client.top) + " pixels";
        return nullptr;
    }
    parts->Dc = ::GetDC(parts->Window);
    if (!parts->Dc) {
        error = "the window to draw in has no device context";
        return nullptr;
    }
    if (!parts->Context.Create(parts->Dc)) {
        error = parts->Context.Error();
        return nullptr;
    }
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return std::unique_ptr<CHiddenGlWindow>(new CHiddenGlWindow(std::move(parts)));
}
