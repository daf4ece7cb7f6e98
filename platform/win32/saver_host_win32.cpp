// The Windows screen-saver host and the saver window procedure.
#include "platform/win32/saver_host_win32.h"

#include <GL/gl.h>

#include <cstdlib>
#include <memory>

#include "saver/frame_driver.h"

namespace {

// The saver window as the frame driver sees it: WGL on the window's own
// device context (the class has CS_OWNDC).
class CWin32SaverWindow final : public CSaverWindow {
public:
    explicit CWin32SaverWindow(HWND window) : m_window(window) {}

    SViewportRect GetClientRect() override
    {
        RECT r{};
        ::GetClientRect(m_window, &r);
        return SViewportRect{r.left, r.top, r.right, r.bottom};
    }

    void CreateRenderingContext() override
    {
        m_dc = ::GetDC(m_window);
        // Double-buffered RGBA with 24 colour bits and a 24-bit depth buffer,
        // every other field 0.
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_GENERIC_ACCELERATED;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        pfd.cDepthBits = 24;
        pfd.iLayerType = PFD_MAIN_PLANE;
        const int format = ::ChoosePixelFormat(m_dc, &pfd);
        ::SetPixelFormat(m_dc, format, &pfd);
        m_context = ::wglCreateContext(m_dc);
        ::wglMakeCurrent(m_dc, m_context);
    }

    void DeleteRenderingContext() override
    {
        ::wglMakeCurrent(nullptr, nullptr);
        if (m_context) ::wglDeleteContext(m_context);
        m_context = nullptr;
        if (m_dc) ::ReleaseDC(m_window, m_dc);
        m_dc = nullptr;
    }

    void SetTimer(int milliseconds) override { ::SetTimer(m_window, 1, static_cast<UINT>(milliseconds), nullptr); }
    void KillTimer() override { ::KillTimer(m_window, 1); }
    void SwapBuffers() override { ::SwapBuffers(m_dc); }

private:
    HWND m_window;
    HDC m_dc = nullptr;
    HGLRC m_context = nullptr;
};

// The host's state: one saver window per process.
struct SHostState {
    bool Preview = false;
    bool Closing = false;     // WM_CLOSE is on its way: ticks are no longer passed on
    POINT Start{};            // the cursor when the saver started (screen pixels)
    std::unique_ptr<CWin32SaverWindow> SaverWindow;
};
SHostState g_Host;

void Close(HWND window)
{
    if (g_Host.Closing) return;
    g_Host.Closing = true;
    ::PostMessageA(window, WM_CLOSE, 0, 0);
}

// The class's window procedure: the part of the host that wraps the saver's.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!g_Host.Preview) {
            ::ShowCursor(FALSE);
            ::GetCursorPos(&g_Host.Start);
        }
        break;
    case WM_CLOSE:
        g_Host.Closing = true;
        break;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        break;
    case WM_TIMER:
        if (g_Host.Closing) return 0;
        ::Sleep(0);  // the rest of the time slice goes to others
        break;
    default:
        break;
    }
    return ScreenSaverProc(window, message, wParam, lParam);
}

bool IsEndingInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_POWERBROADCAST:
        return true;
    case WM_ACTIVATE:
        return LOWORD(wParam) == WA_INACTIVE;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        return wParam == FALSE;
    case WM_MOUSEMOVE: {
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ClientToScreen(window, &p);
        return std::abs(p.x - g_Host.Start.x) + std::abs(p.y - g_Host.Start.y) > MotionTolerance;
    }
    default:
        return false;
    }
}

ATOM RegisterSaverClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(SaverIconId));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SaverWindowClass;
    return ::RegisterClassA(&wc);
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_Host.SaverWindow = std::make_unique<CWin32SaverWindow>(window);
        return ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::Create);
    case WM_TIMER:
        if (g_Host.SaverWindow) ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::Timer);
        return 0;
    case WM_SIZE:
        // Follows size changes, as the X11 host does.
        if (g_Host.SaverWindow) ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::Size);
        return 0;
    case WM_DESTROY:
        if (g_Host.SaverWindow) ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::Destroy);
        return 0;
    default:
        return DefScreenSaverProc(window, message, wParam, lParam);
    }
}

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_Host.Preview) {
        if (message == WM_SETCURSOR) {
            ::SetCursor(nullptr);
            return TRUE;
        }
        // Another saver must not start over this one.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
        if (IsEndingInput(window, message, wParam, lParam)) Close(window);
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

int RunScreenSaver(HINSTANCE instance, const SScreenSaverCommandLine& commandLine)
{
    g_Host.Preview = commandLine.Mode == EScreenSaverMode::Preview;
    HWND window = nullptr;
    if (g_Host.Preview) {
        HWND parent = reinterpret_cast<HWND>(commandLine.Window);
        if (!::IsWindow(parent)) return 2;
        if (!RegisterSaverClass(instance)) return 1;
        RECT r{};
        ::GetClientRect(parent, &r);
        window = ::CreateWindowExA(0, SaverWindowClass, PreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0, r.right - r.left,
                                   r.bottom - r.top, parent, nullptr, instance, nullptr);
    } else {
        // One full-screen saver at a time: a second start shows the first.
        if (HWND running = ::FindWindowA(SaverWindowClass, FullScreenTitle)) {
            ::SetForegroundWindow(running);
            return 0;
        }
        if (!RegisterSaverClass(instance)) return 1;
        window = ::CreateWindowExA(WS_EX_TOPMOST, SaverWindowClass, FullScreenTitle, WS_POPUP | WS_VISIBLE,
                                   ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                                   ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                   nullptr, nullptr, instance, nullptr);
        if (window) ::SetForegroundWindow(window);
    }
    if (!window) return 1;

    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    g_Host.SaverWindow.reset();
    return 0;
}
