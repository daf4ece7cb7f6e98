// A helper for the end-to-end tests of the configure dialog: reads the
// dialog's controls and moves the keyboard focus, as the tests' keys then
// act on the focused control.
//
//   dialog_controls list        prints "choice ID N" (the selected position
//                               of each drop-down list, -1 for none) and
//                               "rect ID L T R B" of every control, in the
//                               dialog's client pixels
//   dialog_controls focus ID    gives the control ID the keyboard focus
// Exits with 1 when the dialog is not open.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HWND Dialog() { return ::FindWindowW(nullptr, L"Configure ZLM ScreenSaver Properties"); }

BOOL CALLBACK PrintControl(HWND control, LPARAM dialog)
{
    const int id = ::GetDlgCtrlID(control);
    wchar_t kind[32] = L"";
    ::GetClassNameW(control, kind, 32);
    if (std::wstring(kind) == L"ComboBox")
        std::printf("choice %d %d\n", id, static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0)));
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, reinterpret_cast<HWND>(dialog), reinterpret_cast<POINT*>(&r), 2);
    std::printf("rect %d %ld %ld %ld %ld\n", id, r.left, r.top, r.right, r.bottom);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    HWND dialog = Dialog();
    if (!dialog || argc < 2) return 1;
    const std::string command = argv[1];
    if (command == "list") {
        ::EnumChildWindows(dialog, PrintControl, reinterpret_cast<LPARAM>(dialog));
        return 0;
    }
    if (command == "focus" && argc > 2) {
        HWND control = ::GetDlgItem(dialog, std::atoi(argv[2]));
        if (!control) return 1;
        ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        return 0;
    }
    return 1;
}
