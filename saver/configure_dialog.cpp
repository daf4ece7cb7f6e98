// The configure dialog's logic.
#include "saver/configure_dialog.h"

#include "saver/choice_settings.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/file_system.h"

// Fills the dialog's controls from g_Settings and carries the user's actions back into it.
// ScreenSaverConfigureDialog takes the messages: InitDialog has to come first, since it loads the
// settings, and later commands change them in memory only, until OK saves them. g_Settings must
// exist before the first message, or even InitDialog is refused. BrowseCallback stands apart and
// serves the folder browser while it is open.
std::string g_ApplicationName;

namespace {

void InitDialog(CConfigureDialog& dialog)
{
    g_ApplicationName = std::string(SaverName).substr(0, ApplicationNameLength);
    LoadSaverSettings();
    dialog.SetChecked(IdDownloadFromWeb, g_Settings->DownloadFromWeb);
    // A directory can be picked only while downloading is off; the check box's command keeps to
    // the same rule.
    dialog.EnableControl(IdSelectDirectory, !g_Settings->DownloadFromWeb);
    if (!g_Settings->Directory.empty()) dialog.SetControlText(IdSelectDirectory, g_Settings->Directory);
    dialog.SetControlText(IdFramesPerSystem, std::to_string(g_Settings->NumStepsPerFile));
    for (const SChoiceSetting& setting : ChoiceSettings()) {
        std::vector<std::string> texts;
        for (const SChoice& c : setting.Choices) texts.emplace_back(c.Text);
        // The texts are in the order of Choices, so the position from Get selects the matching
        // entry.
        dialog.SetChoices(setting.Control, texts, setting.Get(*g_Settings));
    }
}

const SChoiceSetting* ChoiceSettingOfControl(int control)
{
    for (const SChoiceSetting& setting : ChoiceSettings())
        if (setting.Control == control) return &setting;
    return nullptr;
}

// A new selection goes into the setting; none, or one out of the list, is
// the default.
void TakeChoice(CConfigureDialog& dialog, const SChoiceSetting& setting)
{
    const int selected = dialog.GetSelectedChoice(setting.Control);
    // Monitors has four choices: 0 to 3 are taken, while -1 or 4 sets 0, "each".
    const bool known = selected >= 0 && static_cast<std::size_t>(selected) < setting.Choices.size();
    setting.Set(*g_Settings, known ? selected : 0);
}

bool BrowseForDirectory(CConfigureDialog& dialog)
{
    const SBrowseRequest request{BrowseTitle, g_Settings->Directory};
    const std::optional<std::string> chosen = dialog.BrowseForFolder(request);
    // A cancelled browser or an empty path leaves the directory as it was.
    if (chosen && !chosen->empty()) {
        g_Settings->Directory = *chosen;
        // A chosen directory is kept with a separator at its end; one that already has it, such as
        // a root, gets no second.
        if (g_Settings->Directory.back() != PathSeparator) g_Settings->Directory += PathSeparator;
    }
    if (!g_Settings->Directory.empty()) dialog.SetControlText(IdSelectDirectory, g_Settings->Directory);
    return chosen && !chosen->empty();
}

}  // namespace

bool ScreenSaverConfigureDialog(CConfigureDialog& dialog, EDialogMessage message, int control,
                                EControlNotification notification)
{
    if (!g_Settings) return false;
    if (message == EDialogMessage::InitDialog) {
        InitDialog(dialog);
        return true;
    }
    if (message != EDialogMessage::Command) return false;
    switch (control) {
    case IdOk:
        // Saving has to come before ReleaseGlobals, while g_Settings can still be read.
        SaveSaverSettings();
        dialog.EndDialog(true);
        ReleaseGlobals();
        return true;
    case IdCancel:
        dialog.EndDialog(false);
        ReleaseGlobals();
        return true;
    case IdDownloadFromWeb:
        g_Settings->DownloadFromWeb = dialog.IsChecked(IdDownloadFromWeb);
        dialog.EnableControl(IdSelectDirectory, !g_Settings->DownloadFromWeb);
        return true;
    case IdSelectDirectory:
        return BrowseForDirectory(dialog);
    case IdFramesPerSystem:
        // The number follows each edit at once; other notifications of the box count as handled
        // but change nothing.
        if (notification == EControlNotification::Change)
            g_Settings->NumStepsPerFile = LeadingInteger(dialog.GetControlText(IdFramesPerSystem).substr(0, FramesTextLength));
        return true;
    default:
        // The choice lists have no cases of their own: a control found in the table is handled
        // here, and an unknown one is reported as not handled.
        if (const SChoiceSetting* setting = ChoiceSettingOfControl(control)) {
            if (notification == EControlNotification::Selected) TakeChoice(dialog, *setting);
            return true;
        }
        return false;
    }
}

int BrowseCallback(CFolderBrowser& browser, EBrowseMessage message, const std::string& typedName,
                   const std::string* data)
{
    switch (message) {
    case EBrowseMessage::Initialized:
        if (data) browser.SetSelection(*data);
        return 0;
    case EBrowseMessage::ValidateFailed: {
        const std::string format = InvalidPathFormat;
        // The name is spliced in by hand, so percent signs in it are shown as typed.
        // InvalidPathFormat must contain "%s", whose two characters the second substr skips.
        const std::size_t at = format.find("%s");
        browser.ShowWarning(format.substr(0, at) + typedName + format.substr(at + 2), InvalidPathCaption);
        return 1;
    }
    case EBrowseMessage::Other:
        return 0;
    }
    return 0;
}
