// The configure dialog's logic: which controls show which setting, what each
// control does, and the folder browser's validation. The dialog itself (GTK
// on Linux) implements CConfigureDialog and CFolderBrowser and forwards its
// events here, so this logic runs without any display.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The saver's name (as screen-saver lists show it).
inline constexpr const char* SaverName = "Zelmora";
// At most this many characters of the name are kept.
inline constexpr std::size_t ApplicationNameLength = 40;
extern std::string g_ApplicationName;

// Texts of the dialog.
inline constexpr const char* DialogCaption = "Configure ZLM ScreenSaver Properties";
inline constexpr const char* DownloadCheckText = "Download systems to display from the web?";
inline constexpr const char* DirectoryLabelText = "Select a directory containing display systems:";
inline constexpr const char* DirectoryButtonText = "Select Directory...";
inline constexpr const char* FramesLabelText = "Select the number of frames to draw before cycling systems:";
// The labels of the choice settings' drop-down lists (saver/choice_settings.h).
inline constexpr const char* MonitorsLabelText = "Monitors:";
inline constexpr const char* OrderLabelText = "Order of the systems:";
inline constexpr const char* StatusLabelText = "Status line:";
inline constexpr const char* BatteryLabelText = "Frame rate on battery:";
inline constexpr const char* BrowseTitle = "Please select a directory of Zelmora files.";
inline constexpr const char* InvalidPathCaption = "Invalid path";
// With the typed name in place of %s.
inline constexpr const char* InvalidPathFormat = "The directory name '%s' is not valid.";

// Control identifiers.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdDownloadFromWeb = 1001;  // check box
inline constexpr int IdSelectDirectory = 1002;  // push button
inline constexpr int IdFramesPerSystem = 1004;  // digits-only edit box
// Drop-down lists of the choice settings, below the described controls.
inline constexpr int IdMonitors = 1005;
inline constexpr int IdOrder = 1006;
inline constexpr int IdStatusLine = 1007;
inline constexpr int IdBatteryFrameRate = 1008;

// The edit box's text is read up to this many characters.
inline constexpr std::size_t FramesTextLength = 260;

// Messages of the dialog.
enum class EDialogMessage {
    InitDialog,  // the dialog opens
    Command,     // a control was used: control and notification say which and how
    Other,
};

// Notifications that come with Command.
enum class EControlNotification {
    Clicked,  // a button or the check box
    Change,   // the edit box's text changed
    Selected, // a drop-down list's selection changed
    Other,
};

// The folder browser's parameters.
struct SBrowseRequest {
    std::string Title;      // BrowseTitle
    std::string StartText;  // the folder it opens at: Directory when opened
};

// What the dialog provides to its logic.
class CConfigureDialog {
public:
    virtual ~CConfigureDialog() = default;
    virtual void SetChecked(int control, bool checked) = 0;
    virtual bool IsChecked(int control) = 0;
    virtual void EnableControl(int control, bool enabled) = 0;
    virtual void SetControlText(int control, const std::string& text) = 0;
    virtual std::string GetControlText(int control) = 0;
    // A drop-down list: fills it with texts and selects one; the selected
    // position (-1 for none).
    virtual void SetChoices(int control, const std::vector<std::string>& texts, int selected) = 0;
    virtual int GetSelectedChoice(int control) = 0;
    // Ends the modal dialog; ok is true for OK.
    virtual void EndDialog(bool ok) = 0;
    // Shows the folder browser; the chosen folder's path, or nothing.
    virtual std::optional<std::string> BrowseForFolder(const SBrowseRequest& request) = 0;
};

// What the folder browser provides to its callback.
class CFolderBrowser {
public:
    virtual ~CFolderBrowser() = default;
    // Shows the folder at path as the current selection.
    virtual void SetSelection(const std::string& path) = 0;
    // A warning message box with an OK button, owned by the browser.
    virtual void ShowWarning(const std::string& text, const std::string& caption) = 0;
};

enum class EBrowseMessage {
    Initialized,     // the browser is shown
    ValidateFailed,  // the typed name is not a folder
    Other,
};

// Handles a dialog message; true when it was handled.
bool ScreenSaverConfigureDialog(CConfigureDialog& dialog, EDialogMessage message, int control = 0,
                                EControlNotification notification = EControlNotification::Other);

// The browser's callback: opens at data (when given) and refuses typed names
// that are not folders with the "Invalid path" warning. Returns 1 to keep
// the browser open, else 0.
int BrowseCallback(CFolderBrowser& browser, EBrowseMessage message, const std::string& typedName,
                   const std::string* data);
