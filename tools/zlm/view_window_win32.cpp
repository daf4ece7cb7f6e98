// zlm view's window on Windows: a top-level window with the saver's WGL
// context on its own device context, its keys, the change notifications of
// the file's folder (ReadDirectoryChangesW, overlapped), and Ctrl+C or the
// console's closing as the request to end, all waited for with one
// MsgWaitForMultipleObjectsEx.
//
// Windows tells of a write as it happens, often several times for one save,
// and not of the file being closed, so a save is reported once the folder
// has been quiet for SettleMilliseconds. When the notifications overflow
// their buffer, which of the folder's files changed is unknown: the file
// counts as saved.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/os/wide_text_win32.h"
#include "platform/win32/gdi_fonts.h"
#include "platform/win32/monitors_win32.h"
#include "platform/win32/wgl_context_win32.h"
#include "saver/display_scale.h"
#include "tools/zlm/view_window.h"

namespace {

constexpr wchar_t ClassName[] = L"ZelmoraViewWindow";
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;
constexpr ULONGLONG SettleMilliseconds = 150;

// Signalled by the console's control handler (another thread).
HANDLE g_EndingEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD)
{
    if (g_EndingEvent) ::SetEvent(g_EndingEvent);
    return TRUE;
}

// Watches one file through the change notifications of its folder: its name
// added (a new file, or another renamed to it) or its contents, size or time
// of last write changed.
class CFolderWatch {
public:
    CFolderWatch() = default;
    ~CFolderWatch()
    {
        if (m_folder != INVALID_HANDLE_VALUE) {
            ::CancelIo(m_folder);
            DWORD ignored = 0;
            if (m_armed) ::GetOverlappedResult(m_folder, &m_overlapped, &ignored, TRUE);
            ::CloseHandle(m_folder);
        }
        if (m_overlapped.hEvent) ::CloseHandle(m_overlapped.hEvent);
    }
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    bool Start(const std::string& path)
    {
        // The full path splits into the folder and the name as Windows sees
        // them, whichever separators and relative parts the path has.
        const std::wstring wide = WideFromUtf8(path);
        const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (size == 0) return false;
        std::wstring full(size, L'\0');
        const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
        if (length == 0 || length >= size) return false;
        full.resize(length);
        // The notifications name files by their long names: a short name
        // ("SYSTEM~1.ZLM") is made long while the file exists.
        const DWORD longSize = ::GetLongPathNameW(full.c_str(), nullptr, 0);
        if (longSize > 0) {
            std::wstring longPath(longSize, L'\0');
            const DWORD longLength = ::GetLongPathNameW(full.c_str(), longPath.data(), longSize);
            if (longLength > 0 && longLength < longSize) full = longPath.substr(0, longLength);
        }
        const std::size_t slash = full.find_last_of(L"\\/");
        if (slash == std::wstring::npos || slash + 1 == full.size()) return false;
        m_name = full.substr(slash + 1);
        std::wstring folder = full.substr(0, slash + 1);
        // "C:\" stays as it is; "C:\systems\" loses its separator.
        if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();

        m_folder = ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (m_folder == INVALID_HANDLE_VALUE) return false;
        m_overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return m_overlapped.hEvent && Arm();
    }

    // The handle to wait on, or null when nothing is watched.
    HANDLE Event() const { return m_armed ? m_overlapped.hEvent : nullptr; }

    // Reads what the folder has reported; true when the file was touched.
    bool Collect()
    {
        if (!m_armed || ::WaitForSingleObject(m_overlapped.hEvent, 0) != WAIT_OBJECT_0) return false;
        m_armed = false;
        DWORD bytes = 0;
        bool touched = false;
        if (!::GetOverlappedResult(m_folder, &m_overlapped, &bytes, FALSE)) {
            // ERROR_NOTIFY_ENUM_DIR: more changed than the buffer could tell.
            touched = ::GetLastError() == ERROR_NOTIFY_ENUM_DIR;
        } else if (bytes == 0) {
            touched = true;  // the buffer overflowed and was emptied
        } else {
            touched = Names(bytes);
        }
        ::ResetEvent(m_overlapped.hEvent);
        Arm();
        return touched;
    }

private:
    bool Arm()
    {
        m_armed = ::ReadDirectoryChangesW(m_folder, m_buffer, sizeof m_buffer, FALSE,
                                          FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                              FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION,
                                          nullptr, &m_overlapped, nullptr) != 0;
        return m_armed;
    }

    // Whether one of the records names the file in a way that may have
    // saved it. Names compare as the file system compares them: without
    // regard to case.
    bool Names(DWORD bytes) const
    {
        bool touched = false;
        for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(m_buffer + at);
            const DWORD characters = record->FileNameLength / sizeof(wchar_t);
            const bool fits = at + offsetof(FILE_NOTIFY_INFORMATION, FileName) + record->FileNameLength <= bytes;
            if (fits && (record->Action == FILE_ACTION_ADDED || record->Action == FILE_ACTION_MODIFIED ||
                         record->Action == FILE_ACTION_RENAMED_NEW_NAME) &&
                ::CompareStringOrdinal(record->FileName, static_cast<int>(characters), m_name.c_str(),
                                       static_cast<int>(m_name.size()), TRUE) == CSTR_EQUAL) {
                touched = true;
            }
            if (record->NextEntryOffset == 0) break;
            at += record->NextEntryOffset;
        }
        return touched;
    }

    HANDLE m_folder = INVALID_HANDLE_VALUE;
    OVERLAPPED m_overlapped{};
    bool m_armed = false;
    std::wstring m_name;
    alignas(DWORD) BYTE m_buffer[32 * 1024];
};

class CWin32ViewWindow final : public CViewWindow {
public:
    ~CWin32ViewWindow() override
    {
        DeleteRenderingContext();
        if (m_window) {
            ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            ::DestroyWindow(m_window);
        }
    }

    bool Open(const std::string& title, int width, int height, std::string& error) override;
    bool HasContext() const override { return m_context.IsCurrent(); }
    std::string ContextError() const override { return m_contextError; }
    bool Watch(const std::string& path) override { return m_watch.Start(path); }
    void Pump(int timeoutMilliseconds, CViewEvents& events) override;

    SViewportRect GetClientRect() override
    {
        RECT r{};
        if (m_window) ::GetClientRect(m_window, &r);
        return SViewportRect{r.left, r.top, r.right, r.bottom};
    }
    // The scale of the monitor the window is on (its DPI / 96); a move to a
    // monitor of another DPI resizes the window, and the view then asks again.
    double GetScaleAt(const SViewportRect&) override
    {
        static CDisplayScales scales(std::getenv("ZELMORA_SCALE"),
                                     [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        const unsigned dpi = m_window ? WindowDpi(m_window) : 0;
        return scales.For(dpi == 0 ? 1.0 : dpi / 96.0);
    }
    void CreateRenderingContext() override
    {
        m_dc = ::GetDC(m_window);
        if (!m_dc || !m_context.Create(m_dc)) m_contextError = m_dc ? m_context.Error() : "the window has no device context";
    }
    void DeleteRenderingContext() override
    {
        m_context.Delete();
        if (m_dc) ::ReleaseDC(m_window, m_dc);
        m_dc = nullptr;
    }
    void SwapBuffers() override
    {
        if (m_dc) ::SwapBuffers(m_dc);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Dispatches the waiting messages and reads the folder's notifications;
    // true when anything happened.
    bool Drain(CViewEvents& events);

    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    CWglContext m_context;
    std::string m_contextError;
    CFolderWatch m_watch;
    CViewEvents* m_events = nullptr;  // while Pump runs
    bool m_savePending = false;       // the file was touched; reported once the folder is quiet
    ULONGLONG m_saveDueAt = 0;
};

bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = ClassName;
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWin32ViewWindow::Open(const std::string& title, int width, int height, std::string& error)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance, WindowProc)) {
        error = "cannot register the window class";
        return false;
    }
    // The program is per-monitor DPI aware (its manifest), so sizes are in
    // physical pixels: the window is as large to the eye as on a screen of
    // 96 DPI, and no larger than the work area.
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{0, 0, ::MulDiv(width, dpi, 96), ::MulDiv(height, dpi, 96)};
    ::AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
    const int frameWidth = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int frameHeight = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    m_window = ::CreateWindowExW(0, ClassName, WideFromUtf8(title).c_str(), WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 frameWidth, frameHeight, nullptr, nullptr, instance, this);
    if (!m_window) {
        error = "cannot create the window (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    ::ShowWindow(m_window, SW_SHOWNORMAL);
    ::SetForegroundWindow(m_window);
    return true;
}

LRESULT CALLBACK CWin32ViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CWin32ViewWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (!self->m_window) self->m_window = window;
    return self->Handle(message, wParam, lParam);
}

LRESULT CWin32ViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (m_events) {
            switch (wParam) {
            case 'Q':
            case VK_ESCAPE:
                m_events->OnKey(EViewKey::Quit);
                break;
            case VK_SPACE:
                m_events->OnKey(EViewKey::Pause);
                break;
            case VK_RIGHT:
                m_events->OnKey(EViewKey::Step);
                break;
            case 'R':
                m_events->OnKey(EViewKey::Restart);
                break;
            default:
                break;
            }
        }
        return 0;
    case WM_SIZE:
        // Sizes before the view pumps (while the window is made and shown)
        // are read with GetClientRect when the context is made.
        if (m_events && wParam != SIZE_MINIMIZED) m_events->OnResized();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        ::BeginPaint(m_window, &paint);
        ::EndPaint(m_window, &paint);
        if (m_events) m_events->OnExposed();
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI: the size Windows suggests keeps
        // the window as large to the eye (WM_SIZE follows).
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ERASEBKGND:
        return m_context.IsCurrent() ? 1 : ::DefWindowProcW(m_window, message, wParam, lParam);
    case WM_CLOSE:
        if (m_events) m_events->OnEnding();
        return 0;  // the view ends and destroys the window
    default:
        return ::DefWindowProcW(m_window, message, wParam, lParam);
    }
}

bool CWin32ViewWindow::Drain(CViewEvents& events)
{
    bool happened = false;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        happened = true;
        if (message.message == WM_QUIT) {
            events.OnEnding();
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (m_watch.Collect()) {
        m_savePending = true;
        m_saveDueAt = ::GetTickCount64() + SettleMilliseconds;
    }
    if (m_savePending && ::GetTickCount64() >= m_saveDueAt) {
        m_savePending = false;
        events.OnSaved();
        happened = true;
    }
    if (g_EndingEvent && ::WaitForSingleObject(g_EndingEvent, 0) == WAIT_OBJECT_0) {
        events.OnEnding();
        happened = true;
    }
    return happened;
}

void CWin32ViewWindow::Pump(int timeoutMilliseconds, CViewEvents& events)
{
    m_events = &events;
    if (!Drain(events)) {
        DWORD timeout = timeoutMilliseconds < 0 ? INFINITE : static_cast<DWORD>(timeoutMilliseconds);
        if (m_savePending) {
            const ULONGLONG now = ::GetTickCount64();
            timeout = std::min<DWORD>(timeout, m_saveDueAt > now ? static_cast<DWORD>(m_saveDueAt - now) : 0);
        }
        HANDLE handles[2];
        DWORD count = 0;
        if (g_EndingEvent) handles[count++] = g_EndingEvent;
        if (m_watch.Event()) handles[count++] = m_watch.Event();
        ::MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        Drain(events);
    }
    m_events = nullptr;
}

}  // namespace

std::unique_ptr<CViewWindow> CreateViewWindow()
{
    if (!g_EndingEvent) {
        g_EndingEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
    return std::make_unique<CWin32ViewWindow>();
}

GlyphRasteriser MakeViewGlyphRasteriser() { return MakeGdiGlyphRasteriser(); }

std::string ViewFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
