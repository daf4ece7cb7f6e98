// The configure dialog on Win32: the dialog's controls and the shell folder
// browser behind the shared dialog logic's interfaces.
#include "platform/win32/configure_dialog_win32.h"

#include <commctrl.h>
#include <shlobj.h>

#include "platform/os/wide_text_win32.h"
#include "platform/win32/drawing_problem_win32.h"
#include "saver/configure_dialog.h"

namespace {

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
        const UINT n = ::GetDlgItemTextW(m_dialog, control, text, FramesTextLength + 1);
        return Utf8FromWide(std::wstring(text, n));
    }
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
    void EndDialog(bool ok) override { ::EndDialog(m_dialog, ok ? TRUE : FALSE); }

    std::optional<std::string> BrowseForFolder(const SBrowseRequest& request) override
    {
        const std::wstring title = WideFromUtf8(request.Title);
        BROWSEINFOW info{};
        info.hwndOwner = m_dialog;
        info.lpszTitle = title.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE |
                       BIF_BROWSEINCLUDEURLS;  // 0xF5
        info.lpfn = ::BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(&request.StartText);
        LPITEMIDLIST item = ::SHBrowseForFolderW(&info);
        if (!item) return std::nullopt;
        wchar_t path[MAX_PATH] = L"";
        const BOOL converted = ::SHGetPathFromIDListW(item, path);
        ::CoTaskMemFree(item);
        if (!converted) return std::nullopt;
        return Utf8FromWide(path);
    }

private:
    HWND m_dialog;
};

class CWin32FolderBrowser final : public CFolderBrowser {
public:
    explicit CWin32FolderBrowser(HWND browser) : m_browser(browser) {}
    void SetSelection(const std::string& path) override
    {
        const std::wstring wide = WideFromUtf8(path);
        ::SendMessageW(m_browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    void ShowWarning(const std::string& text, const std::string& caption) override
    {
        ::MessageBoxW(m_browser, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_ICONWARNING | MB_OK);
    }

private:
    HWND m_browser;
};

EControlNotification Notification(WPARAM wParam)
{
    // A drop-down list's codes overlap the buttons' (CBN_SELCHANGE is BN_PAINT).
    for (const int list : {IdMonitors, IdOrder, IdStatusLine, IdBatteryFrameRate})
        if (LOWORD(wParam) == list)
            return HIWORD(wParam) == CBN_SELCHANGE ? EControlNotification::Selected : EControlNotification::Other;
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
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return;
    if (!owner) around = info.rcWork;
    const RECT& work = info.rcWork;
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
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
        return FALSE;
    }
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data)
{
    CWin32FolderBrowser folderBrowser(browser);
    const auto* start = reinterpret_cast<const std::string*>(data);
    if (start && start->empty()) start = nullptr;  // nothing to open at
    switch (message) {
    case BFFM_INITIALIZED:
        return BrowseCallback(folderBrowser, EBrowseMessage::Initialized, std::string(), start);
    case BFFM_VALIDATEFAILEDW:
        return BrowseCallback(folderBrowser, EBrowseMessage::ValidateFailed,
                              lParam ? Utf8FromWide(reinterpret_cast<const wchar_t*>(lParam)) : std::string(), start);
    default:
        return BrowseCallback(folderBrowser, EBrowseMessage::Other, std::string(), start);
    }
}

void RunConfigureDialog(HINSTANCE instance, HWND owner)
{
    RegisterDialogClasses(instance);
    if (owner && !::IsWindow(owner)) owner = nullptr;
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(ConfigureDialogId), owner, ScreenSaverConfigureDialog, 0);
}
