// A helper for installer_test.sh: prints the texts of the visible top-level
// windows of a title and of their child windows (static texts, buttons), a
// line each in UTF-8, as a person would read them on a message box or a
// wizard page.
//
//   window_texts TITLE
//
// Blanks that end a window's title do not count. Exits with 1 when no
// visible window has that title.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct SSearch {
    std::wstring Title;
    int Found = 0;
};

void PrintText(HWND window)
{
    wchar_t text[2048] = L"";
    const int n = ::GetWindowTextW(window, text, 2048);
    if (n <= 0) return;
    char narrow[8192] = "";
    ::WideCharToMultiByte(CP_UTF8, 0, text, n, narrow, sizeof narrow - 1, nullptr, nullptr);
    // One line per window: line breaks inside a text become blanks.
    for (char* c = narrow; *c; ++c)
        if (*c == '\r' || *c == '\n') *c = ' ';
    std::printf("%s\n", narrow);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM)
{
    if (::IsWindowVisible(child)) PrintText(child);
    return TRUE;
}

BOOL CALLBACK Visit(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<SSearch*>(data);
    wchar_t buffer[512] = L"";
    ::GetWindowTextW(window, buffer, 512);
    // NSIS's uninstaller titles itself with a blank at the end.
    std::wstring title = buffer;
    while (!title.empty() && title.back() == L' ') title.pop_back();
    if (::IsWindowVisible(window) && search->Title == title) {
        ++search->Found;
        std::printf("window\n");
        ::EnumChildWindows(window, PrintChild, 0);
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 2;
    SSearch search;
    search.Title = argv[1];
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.Found > 0 ? 0 : 1;
}
