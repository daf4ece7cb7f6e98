// The Windows screen-saver host and the saver window procedure.
#include "platform/win32/saver_host_win32.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/wgl_context_win32.h"
#include "platform/win32/drawing_problem_win32.h"
#include "platform/win32/monitors_win32.h"
#include "platform/win32/power_notifications_win32.h"
#include "platform/win32/periodic_check_win32.h"
#include "saver/display_scale.h"
#include "saver/frame_driver.h"

namespace {

long long g_FramesDrawn = 0;  // buffer swaps so far

// The scale of a monitor or window from its dots per inch, through the
// override of ZELMORA_SCALE; nonsense is said once on standard error.
CDisplayScales& Scales()
{
    static CDisplayScales scales(std::getenv("ZELMORA_SCALE"),
                                 [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    return scales;
}

double ScaleOfDpi(unsigned dpi)
{
    return Scales().For(dpi == 0 ? 1.0 : dpi / 96.0);
}

// The saver window as the frame driver sees it: WGL on the window's own
// device context (the class has CS_OWNDC).
class CWin32SaverWindow final : public CSaverWindow {
public:
    CWin32SaverWindow(HWND window, bool fullScreen) : m_window(window), m_fullScreen(fullScreen) {}

    SViewportRect GetClientRect() override
    {
        RECT r{};
        ::GetClientRect(m_window, &r);
        return SViewportRect{r.left, r.top, r.right, r.bottom};
    }

    // Full screen, one viewport per monitor, moved from virtual-screen
    // coordinates to the client area's; a preview has one picture.
    std::vector<SViewportRect> GetMonitorRects() override
    {
        if (!m_fullScreen) return {};
        POINT origin{0, 0};
        ::ClientToScreen(m_window, &origin);
        std::vector<SViewportRect> rects = QueryMonitorRects();
        for (SViewportRect& r : rects) {
            r.left -= origin.x;
            r.right -= origin.x;
            r.top -= origin.y;
            r.bottom -= origin.y;
        }
        return rects;
    }

    // Full screen, the scale of the monitor that shows the rectangle; a
    // preview takes its parent's (the Settings page's monitor).
    double GetScaleAt(const SViewportRect& rect) override
    {
        if (!m_fullScreen) return ScaleOfDpi(WindowDpi(::GetParent(m_window) ? ::GetParent(m_window) : m_window));
        POINT origin{0, 0};
        ::ClientToScreen(m_window, &origin);
        return ScaleOfDpi(MonitorDpiAt({rect.left + origin.x, rect.top + origin.y, rect.right + origin.x,
                                        rect.bottom + origin.y}));
    }

    void CreateRenderingContext() override
    {
        m_dc = ::GetDC(m_window);
        if (!m_dc || !m_context.Create(m_dc)) {
            m_error = m_dc ? m_context.Error() : "the window has no device context";
            return;
        }
    }

    void DeleteRenderingContext() override
    {
        m_context.Delete();
        if (m_dc) ::ReleaseDC(m_window, m_dc);
        m_dc = nullptr;
    }

    // Without a context there is nothing to draw with: no ticks at all.
    void SetTimer(int milliseconds) override
    {
        if (HasContext()) ::SetTimer(m_window, 1, static_cast<UINT>(milliseconds), nullptr);
    }
    void KillTimer() override { ::KillTimer(m_window, 1); }
    void SwapBuffers() override
    {
        ::SwapBuffers(m_dc);
        ++g_FramesDrawn;
    }

    bool HasContext() const { return m_context.IsCurrent(); }
    const std::string& ContextError() const { return m_error; }

private:
    HWND m_window;
    bool m_fullScreen;
    HDC m_dc = nullptr;
    CWglContext m_context;
    std::string m_error;
};

constexpr ULONGLONG LayoutCheckMilliseconds = 1000;

// The host's state: one saver window per process.
struct SHostState {
    bool Preview = false;
    HWND Parent = nullptr;    // the preview's parent window
    HANDLE ParentProcess = nullptr;  // its program, watched for its end
    HWND Window = nullptr;    // the saver window, once made
    bool Closing = false;     // WM_CLOSE is on its way: ticks are no longer passed on
    CEndingInput Input;
    std::vector<SViewportRect> Layout;  // full screen: the virtual screen, then the monitors, as last followed
    CPeriodicCheck LayoutCheck{LayoutCheckMilliseconds};
    std::unique_ptr<CWin32SaverWindow> SaverWindow;
    CPowerNotifications Power;  // the display state and the power source
};
SHostState g_Host;

// The virtual screen, every monitor together, in physical pixels (the
// manifest makes the saver per-monitor DPI aware).
RECT VirtualScreen()
{
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The virtual screen's rectangle, then every monitor's.
std::vector<SViewportRect> CurrentDisplayLayout()
{
    const RECT r = VirtualScreen();
    std::vector<SViewportRect> layout{{r.left, r.top, r.right, r.bottom}};
    const std::vector<SViewportRect> monitors = QueryMonitorRects();
    layout.insert(layout.end(), monitors.begin(), monitors.end());
    return layout;
}

// Motion that ends the saver counts the logical pixels of the monitor under
// the pointer.
void FollowPointerScale()
{
    POINT p{};
    if (::GetCursorPos(&p)) g_Host.Input.SetScale(ScaleOfDpi(MonitorDpiAtPoint(p.x, p.y)));
}

// A monitor added, removed or set to another resolution: the full-screen
// window covers the new virtual screen (WM_SIZE follows) and every monitor
// gets its viewport anew.
void FollowDisplayLayout(HWND window)
{
    g_Host.LayoutCheck.Restart(::GetTickCount64());
    if (g_Host.Preview) return;
    g_Host.Layout = CurrentDisplayLayout();
    const SViewportRect& screen = g_Host.Layout.front();
    ::SetWindowPos(window, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
                   screen.bottom - screen.top, SWP_NOACTIVATE);
    FollowPointerScale();
    if (g_Host.SaverWindow) ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::DisplayChange);
}

void Close(HWND window)
{
    if (g_Host.Closing) return;
    g_Host.Closing = true;
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

// True when the window a preview draws into has gone, or the program it
// belongs to has ended (which need not destroy a window that holds another
// program's child first).
bool PreviewParentGone()
{
    if (!::IsWindow(g_Host.Parent)) return true;
    return g_Host.ParentProcess && ::WaitForSingleObject(g_Host.ParentProcess, 0) == WAIT_OBJECT_0;
}

// The pointer position of a mouse message, in screen pixels.
POINT ScreenPoint(HWND window, LPARAM lParam)
{
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(window, &p);
    return p;
}

bool EndsSaver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_Host.Input.Ends(message, wParam, ScreenPoint(window, lParam));
}

// The class's window procedure: the part of the host that wraps the saver's.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_Host.Window = window;
        if (!g_Host.Preview) {
            ::ShowCursor(FALSE);
            g_Host.Layout = CurrentDisplayLayout();
            g_Host.LayoutCheck.Restart(::GetTickCount64());
            FollowPointerScale();
        }
        break;
    case WM_CLOSE:
        g_Host.Closing = true;
        break;
    case WM_DESTROY:
        g_Host.Power.Unregister();
        ::PostQuitMessage(0);
        break;
    case WM_POWERBROADCAST:
        // The display off, on or dimmed; mains or battery.
        if (wParam == PBT_POWERSETTINGCHANGE && lParam &&
            FollowPowerSetting(*reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam)) && g_Host.SaverWindow)
            ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::ViewChange);
        break;
    case WM_TIMER:
        if (g_Host.Closing) return 0;
        // A preview ends with the window it draws into, even when that
        // window's program ended without destroying it first.
        if (g_Host.Preview && PreviewParentGone()) {
            Close(window);
            return 0;
        }
        ::Sleep(0);  // the rest of the time slice goes to others
        break;
    case WM_DISPLAYCHANGE:
        FollowDisplayLayout(window);
        return 0;
    case WM_DPICHANGED:
    case WM_DPICHANGED_AFTERPARENT:
        // A monitor's scale changed (or the preview's parent moved to
        // another): the window keeps covering the screens, and each viewport
        // takes its monitor's new scale.
        if (!g_Host.Preview) FollowPointerScale();
        if (g_Host.SaverWindow) ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::DisplayChange);
        return 0;
    default:
        break;
    }
    return ScreenSaverProc(window, message, wParam, lParam);
}

ATOM RegisterSaverClass(HINSTANCE instance)
{
    WNDCLASSW wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(SaverIconId));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SaverWindowClass;
    return ::RegisterClassW(&wc);
}

// A preview's child window must be of the DPI awareness of the window it
// lives in (the Settings page's). The functions exist from Windows 10 1607
// on, so they are looked up rather than linked.
void MatchDpiAwarenessOf(HWND parent)
{
    using GetWindowContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using SetThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    const auto get = reinterpret_cast<GetWindowContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto set = reinterpret_cast<SetThreadContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    if (!get || !set) return;
    if (DPI_AWARENESS_CONTEXT context = get(parent)) set(context);
}

}  // namespace

long long SaverFramesDrawn() { return g_FramesDrawn; }

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_Host.SaverWindow = std::make_unique<CWin32SaverWindow>(window, !g_Host.Preview);
        return ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::Create);
    case WM_TIMER:
        if (g_Host.SaverWindow) ScreenSaverProc(*g_Host.SaverWindow, ESaverMessage::Timer);
        // Not every system tells every window of a new layout (Wine sends
        // no WM_DISPLAYCHANGE when the X server's monitors change): full
        // screen, the host looks for itself once a second.
        if (!g_Host.Preview && g_Host.LayoutCheck.Due(::GetTickCount64()) && CurrentDisplayLayout() != g_Host.Layout)
            FollowDisplayLayout(window);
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
        if (EndsSaver(window, message, wParam, lParam)) Close(window);
        if (message == WM_POWERBROADCAST) return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int RunScreenSaver(HINSTANCE instance, const SScreenSaverCommandLine& commandLine)
{
    g_Host.Preview = commandLine.Mode == EScreenSaverMode::Preview;
    HWND window = nullptr;
    if (g_Host.Preview) {
        HWND parent = reinterpret_cast<HWND>(commandLine.Window);
        if (!::IsWindow(parent)) return 2;
        g_Host.Parent = parent;
        DWORD parentProcess = 0;
        ::GetWindowThreadProcessId(parent, &parentProcess);
        if (parentProcess != ::GetCurrentProcessId())
            g_Host.ParentProcess = ::OpenProcess(SYNCHRONIZE, FALSE, parentProcess);
        MatchDpiAwarenessOf(parent);
        if (!RegisterSaverClass(instance)) return 1;
        RECT r{};
        ::GetClientRect(parent, &r);
        window = ::CreateWindowExW(0, SaverWindowClass, PreviewTitle, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                                   WS_CLIPCHILDREN, 0, 0, r.right - r.left, r.bottom - r.top, parent, nullptr,
                                   instance, nullptr);
    } else {
        // One full-screen saver at a time: a second start shows the first.
        if (HWND running = ::FindWindowW(SaverWindowClass, FullScreenTitle)) {
            ::SetForegroundWindow(running);
            return 0;
        }
        if (!RegisterSaverClass(instance)) return 1;
        const RECT r = VirtualScreen();
        window = ::CreateWindowExW(WS_EX_TOPMOST, SaverWindowClass, FullScreenTitle,
                                   WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
        if (window) ::SetForegroundWindow(window);
    }
    if (!window) return 1;
    // No pixel format fits: the window stays, black, and ends on input like
    // any saver's (a person may not be there to read a message, and the
    // desktop must stay covered); why goes where the configure dialog shows
    // it.
    const bool drawing = g_Host.SaverWindow && g_Host.SaverWindow->HasContext();
    if (drawing) {
        ClearDrawingProblem();
    } else {
        RecordDrawingProblem(g_Host.SaverWindow ? g_Host.SaverWindow->ContextError() : "no window");
        ::InvalidateRect(window, nullptr, TRUE);
    }

    g_Host.Power.Register(window);
    MSG msg{};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    g_Host.SaverWindow.reset();
    if (g_Host.ParentProcess) ::CloseHandle(g_Host.ParentProcess);
    return drawing ? 0 : 1;
}
