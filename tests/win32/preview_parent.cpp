// A small window for the preview test: prints its handle (decimal, as
// Windows passes it to /p) on standard output; every 2 seconds prints the
// class, title and client size of its first child window ("child CLASS
// TITLE WxH"), and runs until it is closed or 120 seconds have passed.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "ZelmoraPreviewParent";
    ::RegisterClassA(&wc);
    // The client area is 320 x 240 at (100, 100) of the screen.
    RECT r{100, 100, 420, 340};
    ::AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = ::CreateWindowExA(0, wc.lpszClassName, "Zelmora preview parent",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    std::fflush(stdout);
    ::SetTimer(window, 1, 2000, nullptr);
    const DWORD start = ::GetTickCount();
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) {
            if (::GetTickCount() - start > 120000) break;
            if (HWND child = ::FindWindowExA(window, nullptr, nullptr, nullptr)) {
                char name[64] = "", title[64] = "";
                ::GetClassNameA(child, name, sizeof name);
                ::GetWindowTextA(child, title, sizeof title);
                RECT r{};
                ::GetClientRect(child, &r);
                std::printf("child %s %s %ldx%ld\n", name, title, r.right - r.left, r.bottom - r.top);
                std::fflush(stdout);
            }
            continue;
        }
        ::DispatchMessageA(&msg);
    }
    return 0;
}
