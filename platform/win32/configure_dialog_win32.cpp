// The configure dialog on Win32: the dialog's controls and the shell's
// folder picker behind the shared dialog logic's interfaces.
#include "platform/win32/configure_dialog_win32.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/os/com_ref_win32.h"
#include "platform/os/wide_text_win32.h"
#include "platform/win32/drawing_problem_win32.h"
#include "saver/configure_dialog.h"

namespace {

// Puts the shared dialog logic on top of real Win32 controls. The dialog procedure wraps the
// window in a CWin32ConfigureDialog for each message, turns WM_INITDIALOG and WM_COMMAND into the
// shared logic's messages, and hands both to the ScreenSaverConfigureDialog overload that takes
// the controls object. That logic reads and changes the controls through the overrides here. The
// wrapper holds only the window handle, so nothing kept in it would last from one message to the
// next. RunConfigureDialog opens the modal dialog that sets all this going.
class CWin32ConfigureDialog final : public CConfigureDialog {
public:
    explicit CWin32ConfigureDialog(HWND dialog) : m_dialog(dialog) {}

    void SetChecked(int control, bool checked) override
    {
        ::CheckDlgButton(m_dialog, control, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    bool IsChecked(int control) override { return ::IsDlgButtonChecked(m_dialog, control) == BST_CHECKED; }
    void EnableControl(int control, bool enabled) override
    {
        ::EnableWindow(::GetDlgItem(m_dialog, control), enabled ? TRUE : FALSE);
    }
    void SetControlText(int control, const std::string& text) override
    {
        ::SetDlgItemTextW(m_dialog, control, WideFromUtf8(text).c_str());
    }
    std::string GetControlText(int control) override
    {
        wchar_t text[FramesTextLength + 1] = L"";
        // The size passed counts the terminator, but the length returned does not. Longer text is
        // cut to FramesTextLength characters, and an empty control gives n = 0 and so an empty
        // string.
        const UINT n = ::GetDlgItemTextW(m_dialog, control, text, FramesTextLength + 1);
        return Utf8FromWide(std::wstring(text, n));
    }
    // The list is emptied first, so a second call replaces the choices instead of adding to them.
    // A selected of -1 leaves nothing selected.
    void SetChoices(int control, const std::vector<std::string>& texts, int selected) override
    {
        HWND list = ::GetDlgItem(m_dialog, control);
        ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
        for (const std::string& text : texts)
            ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
        ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    int GetSelectedChoice(int control) override
    {
        const LRESULT selected = ::SendDlgItemMessageW(m_dialog, control, CB_GETCURSEL, 0, 0);
        return selected == CB_ERR ? -1 : static_cast<int>(selected);
    }
    // Only marks the dialog to close; Windows takes it down after the dialog procedure returns.
    // The result goes to DialogBoxParamW, whose return value RunConfigureDialog ignores.
    void EndDialog(bool ok) override { ::EndDialog(m_dialog, ok ? TRUE : FALSE); }

    // The shell's folder picker (IFileOpenDialog with FOS_PICKFOLDERS): long
    // paths, the look of Windows' own dialogs, and it refuses a typed name
    // that is no folder by itself.
    std::optional<std::string> BrowseForFolder(const SBrowseRequest& request) override
    {
        // Each successful CoInitializeEx, including S_FALSE when COM was already running on this
        // thread, needs its own CoUninitialize. If the thread already uses another threading model
        // the call fails and must not be balanced, but the picker is still tried. PickFolder is a
        // separate function so that its COM references leave scope before CoUninitialize.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        std::optional<std::string> chosen = PickFolder(request);
        if (SUCCEEDED(com)) ::CoUninitialize();
        return chosen;
    }

private:
    std::optional<std::string> PickFolder(const SBrowseRequest& request)
    {
        CComRef<IFileOpenDialog> picker;
        if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(picker.Out()))))
            return std::nullopt;
        FILEOPENDIALOGOPTIONS options = 0;
        picker->GetOptions(&options);
        // The new flags are added to the picker's defaults. FOS_FORCEFILESYSTEM keeps out shell
        // folders without a path, which SIGDN_FILESYSPATH below needs, and FOS_NOCHANGEDIR keeps
        // browsing from moving the process's current directory.
        picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
        picker->SetTitle(WideFromUtf8(request.Title).c_str());
        // It opens at the current folder when that still exists.
        if (!request.StartText.empty()) {
            CComRef<IShellItem> start;
            if (SUCCEEDED(::SHCreateItemFromParsingName(WideFromUtf8(request.StartText).c_str(), nullptr,
                                                        IID_IShellItem, reinterpret_cast<void**>(start.Out()))))
                picker->SetFolder(start.Get());
        }
        if (FAILED(picker->Show(m_dialog))) return std::nullopt;  // cancelled
        CComRef<IShellItem> item;
        if (FAILED(picker->GetResult(item.Out()))) return std::nullopt;
        PWSTR path = nullptr;
        if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
        // The shell allocated path, so its text is copied out before CoTaskMemFree releases it.
        std::string chosen = Utf8FromWide(path);
        ::CoTaskMemFree(path);
        return chosen;
    }

    HWND m_dialog;
};

EControlNotification Notification(WPARAM wParam)
{
    // A drop-down list's codes overlap the buttons' (CBN_SELCHANGE is BN_PAINT).
    for (const int list : {IdMonitors, IdOrder, IdStatusLine, IdBatteryFrameRate})
        if (LOWORD(wParam) == list)
            return HIWORD(wParam) == CBN_SELCHANGE ? EControlNotification::Selected : EControlNotification::Other;
    // Enter and Esc reach a dialog as IDOK and IDCANCEL with a code of 0, which is BN_CLICKED, so
    // they count as clicks.
    switch (HIWORD(wParam)) {
    case BN_CLICKED: return EControlNotification::Clicked;
    case EN_CHANGE: return EControlNotification::Change;
    default: return EControlNotification::Other;
    }
}

// Centres the dialog on its owner, or without one on the monitor under the
// mouse pointer, and keeps it inside that monitor's work area.
void CentreDialog(HWND dialog)
{
    RECT box{};
    ::GetWindowRect(dialog, &box);
    const LONG width = box.right - box.left;
    const LONG height = box.bottom - box.top;
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    RECT around{};
    HMONITOR monitor = nullptr;
    if (owner && ::GetWindowRect(owner, &around)) {
        monitor = ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT pointer{};
        monitor = ::GetCursorPos(&pointer) ? ::MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY)
                                           : ::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is set; on failure the dialog stays where it was
    // created.
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return;
    if (!owner) around = info.rcWork;
    const RECT& work = info.rcWork;
    // An owner from 100 to 900 and a dialog 400 wide give x = 100 + (800 - 400) / 2 = 300. A
    // dialog wider than its owner sticks out equally on both sides.
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    // The left and top limits come last so that they win when the dialog is larger than the work
    // area. With a work area from 0 to 1920 and a width of 2000, x goes from -40 to -80 here and
    // then to 0, which keeps the title bar's start in view.
    if (x + width > work.right) x = work.right - width;
    if (y + height > work.bottom) y = work.bottom - height;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    ::InitCommonControls();
    CWin32ConfigureDialog controls(dialog);
    switch (message) {
    case WM_INITDIALOG:
        CentreDialog(dialog);
        // The problem text is filled in and its control shown only when a drawing problem is on
        // record.
        if (const std::optional<std::string> problem = LastDrawingProblem()) {
            ::SetDlgItemTextW(dialog, DrawingProblemTextId, WideFromUtf8(*problem).c_str());
            ::ShowWindow(::GetDlgItem(dialog, DrawingProblemTextId), SW_SHOW);
        }
        return ScreenSaverConfigureDialog(controls, EDialogMessage::InitDialog) ? TRUE : FALSE;
    case WM_COMMAND:
        return ScreenSaverConfigureDialog(controls, EDialogMessage::Command, LOWORD(wParam), Notification(wParam))
                   ? TRUE
                   : FALSE;
    default:
        // FALSE leaves the message to Windows' default dialog handling.
        return FALSE;
    }
}

void RunConfigureDialog(HINSTANCE instance, HWND owner)
{
    RegisterDialogClasses(instance);
    // DialogBoxParamW fails without showing anything when its owner is not a window, so a stale or
    // made-up handle is dropped and the dialog opens unowned.
    if (owner && !::IsWindow(owner)) owner = nullptr;
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(ConfigureDialogId), owner, ScreenSaverConfigureDialog, 0);
}
