// The configure dialog on Win32: the dialog's controls and the shell folder
// browser behind the shared dialog logic's interfaces.
#include "platform/win32/configure_dialog_win32.h"

#include <commctrl.h>
#include <shlobj.h>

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
        ::SetDlgItemTextA(m_dialog, control, text.c_str());
    }
    std::string GetControlText(int control) override
    {
        char text[FramesTextLength + 1] = "";
        const UINT n = ::GetDlgItemTextA(m_dialog, control, text, sizeof text);
        return std::string(text, n);
    }
    void EndDialog(bool ok) override { ::EndDialog(m_dialog, ok ? TRUE : FALSE); }

    std::optional<std::string> BrowseForFolder(const SBrowseRequest& request) override
    {
        BROWSEINFOA info{};
        info.hwndOwner = m_dialog;
        info.lpszTitle = request.Title.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE |
                       BIF_BROWSEINCLUDEURLS;  // 0xF5
        info.lpfn = ::BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(&request.StartText);
        LPITEMIDLIST item = ::SHBrowseForFolderA(&info);
        if (!item) return std::nullopt;
        char path[MAX_PATH] = "";
        const BOOL converted = ::SHGetPathFromIDListA(item, path);
        ::CoTaskMemFree(item);
        if (!converted) return std::nullopt;
        return std::string(path);
    }

private:
    HWND m_dialog;
};

class CWin32FolderBrowser final : public CFolderBrowser {
public:
    explicit CWin32FolderBrowser(HWND browser) : m_browser(browser) {}
    void SetSelection(const std::string& path) override
    {
        ::SendMessageA(m_browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    }
    void ShowWarning(const std::string& text, const std::string& caption) override
    {
        ::MessageBoxA(m_browser, text.c_str(), caption.c_str(), MB_ICONWARNING | MB_OK);
    }

private:
    HWND m_browser;
};

EControlNotification Notification(WPARAM wParam)
{
    switch (HIWORD(wParam)) {
    case BN_CLICKED: return EControlNotification::Clicked;
    case EN_CHANGE: return EControlNotification::Change;
    default: return EControlNotification::Other;
    }
}

}  // namespace

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    ::InitCommonControls();
    CWin32ConfigureDialog controls(dialog);
    switch (message) {
    case WM_INITDIALOG:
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
    case BFFM_VALIDATEFAILEDA:
        return BrowseCallback(folderBrowser, EBrowseMessage::ValidateFailed,
                              lParam ? reinterpret_cast<const char*>(lParam) : "", start);
    default:
        return BrowseCallback(folderBrowser, EBrowseMessage::Other, std::string(), start);
    }
}

void RunConfigureDialog(HINSTANCE instance, HWND owner)
{
    RegisterDialogClasses(instance);
    if (owner && !::IsWindow(owner)) owner = nullptr;
    ::DialogBoxParamA(instance, MAKEINTRESOURCEA(ConfigureDialogId), owner, ScreenSaverConfigureDialog, 0);
}
