// A helper for the end-to-end tests of Zelmora.scr: sends the full-screen
// saver the messages that a laptop or a desktop sends it and reports what
// Windows says of it.
//
//   saver_messages power N      sends WM_POWERBROADCAST with wParam N
//   saver_messages display      moves the saver window away, sends
//                               WM_DISPLAYCHANGE and prints "window L T R B"
//                               and "screen L T R B" (the virtual screen)
//   saver_messages dpi          prints "awareness N" of the saver window
//                               (0 unaware, 1 system, 2 per monitor) and
//                               "metrics W H" of this unaware program
//   saver_messages manifest FILE   prints the RT_MANIFEST resource 1 of FILE
//   saver_messages version FILE    prints "FileVersion X.Y.Z.W" from the fixed
//                                  version information of FILE, then its
//                                  strings as "NAME=TEXT" (GetFileVersionInfo)
//   saver_messages close-parent     closes preview_parent's window (WM_CLOSE)
//   saver_messages ping-preview     sends the preview's window 20 messages,
//                                   a tenth of a second apart, each given a
//                                   second to be answered; prints
//                                   "answered N of 20", exits 1 unless all were
// Exits with 1 when there is no saver window (or no manifest).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND SaverWindow() { return ::FindWindowW(L"WindowsScreenSaverClass", L"Screen Saver"); }

void PrintRect(const char* what, const RECT& r)
{
    std::printf("%s %ld %ld %ld %ld\n", what, r.left, r.top, r.right, r.bottom);
}

// The DPI awareness of a window (0 unaware, 1 system, 2 per monitor), or -1.
int Awareness(HWND window)
{
    using GetWindowContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const auto get = reinterpret_cast<GetWindowContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!get || !awareness) return -1;
    return static_cast<int>(awareness(get(window)));
}

int Manifest(const char* file)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, file, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, file, -1, wide.data(), n);
    HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return 1;
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!resource) return 1;
    HGLOBAL data = ::LoadResource(module, resource);
    const DWORD size = ::SizeofResource(module, resource);
    const void* bytes = data ? ::LockResource(data) : nullptr;
    if (!bytes) return 1;
    std::fwrite(bytes, 1, size, stdout);
    return 0;
}

int Version(const char* file)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, file, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, file, -1, wide.data(), n);
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), nullptr);
    if (size == 0) return 1;
    std::string data(size, '\0');
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, data.data())) return 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) return 1;
    std::printf("FileVersion %lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
                fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"OriginalFilename",
                                L"ProductName", L"ProductVersion"}) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* text = nullptr;
        if (!::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || !text) continue;
        char narrow[512] = "";
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        char key[64] = "";
        ::WideCharToMultiByte(CP_UTF8, 0, name, -1, key, sizeof key, nullptr, nullptr);
        std::printf("%s=%s\n", key, narrow);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string command = argv[1];
    if (command == "manifest" && argc > 2) return Manifest(argv[2]);
    if (command == "version" && argc > 2) return Version(argv[2]);
    if (command == "close-parent") {
        HWND parent = ::FindWindowW(L"ZelmoraPreviewParent", nullptr);
        return parent && ::PostMessageW(parent, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == "ping-preview") {
        HWND preview = ::FindWindowExW(::FindWindowW(L"ZelmoraPreviewParent", nullptr), nullptr,
                                       L"WindowsScreenSaverClass", L"Preview");
        if (!preview) return 1;
        int answered = 0;
        for (int i = 0; i < 20; ++i) {
            DWORD_PTR result = 0;
            if (::SendMessageTimeoutW(preview, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++answered;
            ::Sleep(100);
        }
        std::printf("answered %d of 20\n", answered);
        return answered == 20 ? 0 : 1;
    }
    HWND saver = SaverWindow();
    if (command == "dpi") {
        std::printf("metrics %d %d\n", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        if (!saver) return 1;
        const int awareness = Awareness(saver);
        if (awareness < 0) return 1;
        std::printf("awareness %d\n", awareness);
        return 0;
    }
    if (!saver) return 1;
    if (command == "power" && argc > 2) {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(saver, WM_POWERBROADCAST, std::strtoul(argv[2], nullptr, 0), 0, SMTO_NORMAL, 5000,
                              &result);
        std::printf("answer %lu\n", static_cast<unsigned long>(result));
        return 0;
    }
    if (command == "display") {
        ::SetWindowPos(saver, nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(saver, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 720), SMTO_NORMAL, 5000, &result);
        ::Sleep(500);
        RECT r{};
        ::GetWindowRect(saver, &r);
        PrintRect("window", r);
        const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        PrintRect("screen", RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)});
        return 0;
    }
    return 2;
}
