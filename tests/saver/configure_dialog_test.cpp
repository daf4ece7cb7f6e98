#include <gtest/gtest.h>

#include <map>

#include "saver/configure_dialog.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/settings_store.h"
#include "tests/saver/support/temp_folder.h"

namespace {

// The controls' state as a dialog would show it, and the browser's answer.
class CRecordingDialog : public CConfigureDialog {
public:
    std::map<int, bool> Checked;
    // Read with at(), which throws for a control the dialog has neither enabled nor disabled;
    // operator[] would quietly report it as disabled.
    std::map<int, bool> Enabled;
    // Holds both captions the dialog sets and text the user types. A missing key means the dialog
    // left that control's text alone.
    std::map<int, std::string> Texts;
    std::map<int, std::vector<std::string>> Lists;  // a drop-down list's texts
    std::map<int, int> Selected;                    // and its selection
    // Empty until EndDialog is called, so a dialog still open differs from one that was cancelled
    // (false).
    std::optional<bool> Ended;
    // Stays in force for every later browse until a test changes it; empty stands for a cancelled
    // browse.
    std::optional<std::string> BrowseAnswer;
    std::vector<SBrowseRequest> Browsed;

    void SetChecked(int control, bool checked) override { Checked[control] = checked; }
    bool IsChecked(int control) override { return Checked[control]; }
    void EnableControl(int control, bool enabled) override { Enabled[control] = enabled; }
    void SetControlText(int control, const std::string& text) override { Texts[control] = text; }
    std::string GetControlText(int control) override { return Texts[control]; }
    void SetChoices(int control, const std::vector<std::string>& texts, int selected) override
    {
        Lists[control] = texts;
        Selected[control] = selected;
    }
    // Gives -1 for a list that has had no selection, instead of letting operator[] insert a 0 that
    // would look like the first choice.
    int GetSelectedChoice(int control) override { return Selected.count(control) ? Selected[control] : -1; }
    void EndDialog(bool ok) override { Ended = ok; }
    std::optional<std::string> BrowseForFolder(const SBrowseRequest& request) override
    {
        Browsed.push_back(request);
        return BrowseAnswer;
    }

    // The user's actions.
    bool Click(int control) { return ScreenSaverConfigureDialog(*this, EDialogMessage::Command, control, EControlNotification::Clicked); }
    // The box flips before the click is sent, so a handler that asks IsChecked sees the new state.
    void Toggle(int control)
    {
        Checked[control] = !Checked[control];
        Click(control);
    }
    // The choice is not checked against the list's length, which lets a test send an index such as
    // 9 or -1.
    bool Select(int control, int choice)
    {
        Selected[control] = choice;
        return ScreenSaverConfigureDialog(*this, EDialogMessage::Command, control, EControlNotification::Selected);
    }
    // Replaces the whole text of the frames edit box and then sends one change notification, not
    // one for each key.
    bool Type(const std::string& text)
    {
        Texts[IdFramesPerSystem] = text;
        return ScreenSaverConfigureDialog(*this, EDialogMessage::Command, IdFramesPerSystem, EControlNotification::Change);
    }
};

// The constructor body runs after m_env has set the variable, so the globals are created with the
// temporary settings file already named. The destructor body releases them before the variable and
// the folder go. It also runs after tests in which OK or Cancel has already released them.
class ConfigureDialog : public testing::Test {
protected:
    ConfigureDialog() : m_env("ZELMORA_SETTINGS_FILE", m_folder / "settings") { CreateGlobals(); }
    ~ConfigureDialog() override { ReleaseGlobals(); }

    // A failed ASSERT in a helper returns from the helper only; the test is marked as failed but
    // carries on.
    void Store(const char* name, const std::string& text) { ASSERT_TRUE(WriteSetting(name, text)); }
    // The result of ReadSetting is ignored: the text "(missing)" is left standing when the setting
    // does not exist, which tells it apart from one stored as empty.
    std::string Stored(const char* name)
    {
        std::string text = "(missing)";
        ReadSetting(name, text);
        return text;
    }
    void Open() { ASSERT_TRUE(ScreenSaverConfigureDialog(m_dialog, EDialogMessage::InitDialog)); }

    // Declaration order matters: m_env is built from m_folder's path, and members are destroyed in
    // reverse, so the variable is restored before the folder goes.
    CTempFolder m_folder;
    CScopedEnvironment m_env;
    CRecordingDialog m_dialog;
};

TEST_F(ConfigureDialog, OpensWithTheStoredSettings)
{
    Open();  // nothing stored: the defaults
    EXPECT_TRUE(m_dialog.Checked[IdDownloadFromWeb]);
    EXPECT_FALSE(m_dialog.Enabled.at(IdSelectDirectory));
    EXPECT_EQ(m_dialog.Texts.count(IdSelectDirectory), 0u);  // the caption stays "Select Directory..."
    EXPECT_EQ(m_dialog.Texts[IdFramesPerSystem], "5000");
    EXPECT_EQ(g_ApplicationName, "Zelmora");

    // The globals are not created again here, so the second dialog shows these values only if
    // InitDialog reads the store each time it opens.
    Store("DownloadFromWeb", "false");
    Store("Directory", "/home/me/Systems/");
    Store("NumStepsPerFile", "-12");
    CRecordingDialog second;
    ASSERT_TRUE(ScreenSaverConfigureDialog(second, EDialogMessage::InitDialog));
    EXPECT_FALSE(second.Checked[IdDownloadFromWeb]);
    EXPECT_TRUE(second.Enabled.at(IdSelectDirectory));
    EXPECT_EQ(second.Texts[IdSelectDirectory], "/home/me/Systems/");
    EXPECT_EQ(second.Texts[IdFramesPerSystem], "-12");
}

TEST_F(ConfigureDialog, UncheckingEnablesTheFolderButtonAtOnce)
{
    Open();
    m_dialog.Toggle(IdDownloadFromWeb);
    EXPECT_FALSE(g_Settings->DownloadFromWeb);
    EXPECT_TRUE(m_dialog.Enabled.at(IdSelectDirectory));
    m_dialog.Toggle(IdDownloadFromWeb);
    EXPECT_TRUE(g_Settings->DownloadFromWeb);
    EXPECT_FALSE(m_dialog.Enabled.at(IdSelectDirectory));
}

TEST_F(ConfigureDialog, ChosenFolderGetsItsSlashAndOpensTheNextBrowse)
{
    Store("Directory", "/old/");
    Open();
    m_dialog.BrowseAnswer = "/srv/Sim";
    EXPECT_TRUE(m_dialog.Click(IdSelectDirectory));
    ASSERT_EQ(m_dialog.Browsed.size(), 1u);
    EXPECT_EQ(m_dialog.Browsed[0].Title, "Please select a directory of Zelmora files.");
    EXPECT_EQ(m_dialog.Browsed[0].StartText, "/old/");
    EXPECT_EQ(g_Settings->Directory, "/srv/Sim/");
    EXPECT_EQ(m_dialog.Texts[IdSelectDirectory], "/srv/Sim/");

    m_dialog.BrowseAnswer.reset();  // cancelled: nothing changes
    // A cancelled browse counts as not handled, unlike the successful one above.
    EXPECT_FALSE(m_dialog.Click(IdSelectDirectory));
    // The browse starts at the folder chosen a moment ago, although only "/old/" has been stored
    // so far.
    EXPECT_EQ(m_dialog.Browsed[1].StartText, "/srv/Sim/");
    EXPECT_EQ(g_Settings->Directory, "/srv/Sim/");

    m_dialog.BrowseAnswer = "/";  // already ends with a slash
    EXPECT_TRUE(m_dialog.Click(IdSelectDirectory));
    EXPECT_EQ(g_Settings->Directory, "/");
}

struct SFramesCase {
    const char* Text;
    const char* Stored;
};
// ConfigureDialog is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FramesEdit : public ConfigureDialog, public testing::WithParamInterface<SFramesCase> {};

TEST_P(FramesEdit, OkStoresTheLeadingInteger)
{
    Open();
    EXPECT_TRUE(m_dialog.Type(GetParam().Text));
    EXPECT_TRUE(m_dialog.Click(IdOk));
    EXPECT_EQ(Stored("NumStepsPerFile"), GetParam().Stored);
}

// The text passes through an int: empty becomes 0 and "007" loses its zeros. Too large a number
// stops at 2147483647, the largest 32-bit int, even with 50 digits, which would overflow 64 bits
// too.
INSTANTIATE_TEST_SUITE_P(Cases, FramesEdit, testing::Values(
    SFramesCase{"", "0"}, SFramesCase{"250", "250"}, SFramesCase{"007", "7"},
    SFramesCase{"99999999999999", "2147483647"},
    SFramesCase{"12345678901234567890123456789012345678901234567890", "2147483647"}));

TEST_F(ConfigureDialog, OkStoresEverythingAndEnds)
{
    Open();
    m_dialog.Toggle(IdDownloadFromWeb);
    m_dialog.BrowseAnswer = "/data/systems";
    m_dialog.Click(IdSelectDirectory);
    m_dialog.Type("120");
    EXPECT_TRUE(m_dialog.Click(IdOk));
    EXPECT_EQ(m_dialog.Ended, true);
    EXPECT_EQ(g_Settings, nullptr);  // the globals are released
    EXPECT_EQ(g_Document, nullptr);
    EXPECT_EQ(Stored("DownloadFromWeb"), "false");
    EXPECT_EQ(Stored("Directory"), "/data/systems/");
    EXPECT_EQ(Stored("NumStepsPerFile"), "120");
    // After the end the dialog handles nothing.
    EXPECT_FALSE(m_dialog.Click(IdOk));
}

// The folder is stored beforehand and the other two settings are not, so the test shows that
// Cancel neither overwrites an old value nor writes a missing one.
TEST_F(ConfigureDialog, CancelAfterChangingEverythingStoresNothing)
{
    Store("Directory", "/keep/");
    Open();
    m_dialog.Toggle(IdDownloadFromWeb);
    m_dialog.BrowseAnswer = "/other";
    m_dialog.Click(IdSelectDirectory);
    m_dialog.Type("3");
    EXPECT_TRUE(m_dialog.Click(IdCancel));
    EXPECT_EQ(m_dialog.Ended, false);
    EXPECT_EQ(g_Settings, nullptr);
    EXPECT_EQ(Stored("DownloadFromWeb"), "(missing)");
    EXPECT_EQ(Stored("Directory"), "/keep/");
    EXPECT_EQ(Stored("NumStepsPerFile"), "(missing)");
}

TEST_F(ConfigureDialog, UnknownControlsAndMessagesAreNotHandled)
{
    Open();
    EXPECT_FALSE(m_dialog.Click(1003));
    EXPECT_FALSE(ScreenSaverConfigureDialog(m_dialog, EDialogMessage::Other));
    // Other notifications of the edit box are handled but change nothing.
    m_dialog.Texts[IdFramesPerSystem] = "77";
    EXPECT_TRUE(ScreenSaverConfigureDialog(m_dialog, EDialogMessage::Command, IdFramesPerSystem, EControlNotification::Other));
    EXPECT_EQ(g_Settings->NumStepsPerFile, 5000);
}

// Each choice setting's list shows its choices with the stored one selected
// (the default for anything else stored); a new selection is stored by OK
// and only by OK.
TEST_F(ConfigureDialog, ChoiceListsShowAndStoreTheirSettings)
{
    Open();
    // Comparing whole maps also fails on an extra list or a changed order. The order matters
    // because a selection is just an index into these texts.
    const std::map<int, std::vector<std::string>> texts = {
        {IdMonitors, {"The whole system on each monitor", "One picture across all monitors",
                      "A different system on each monitor", "Main monitor only, others black"}},
        {IdOrder, {"In turn", "Shuffled anew at every start", "Carry on after the last one shown"}},
        {IdStatusLine, {"Shown", "Hidden"}},
        {IdBatteryFrameRate, {"Half the frames", "All the frames"}}};
    EXPECT_EQ(m_dialog.Lists, texts);
    for (const int list : {IdMonitors, IdOrder, IdStatusLine, IdBatteryFrameRate})
        EXPECT_EQ(m_dialog.Selected[list], 0) << list;

    struct SStored {
        const char* Name;
        const char* Text;
        int Control;
        int Shown;
    };
    // Each expected index differs from 0, the default, so a stored word that is not recognised
    // fails the check. "different", for example, is the third monitor text, index 2.
    const SStored stored[] = {{"Monitors", "different", IdMonitors, 2}, {"Order", "continue", IdOrder, 2},
                              {"StatusLine", "hidden", IdStatusLine, 1}, {"BatteryFrameRate", "full", IdBatteryFrameRate, 1}};
    for (const SStored& s : stored) Store(s.Name, s.Text);
    CRecordingDialog second;
    ASSERT_TRUE(ScreenSaverConfigureDialog(second, EDialogMessage::InitDialog));
    for (const SStored& s : stored) EXPECT_EQ(second.Selected[s.Control], s.Shown) << s.Name;

    // Bad values show the defaults.
    for (const auto& [name, text] : {std::pair{"Monitors", "Span"}, std::pair{"Order", "7"},
                                     std::pair{"StatusLine", ""}, std::pair{"BatteryFrameRate", "half "}})
        Store(name, text);
    // "Span" must not match the stored word "span", which would select index 1: the comparison
    // respects case.
    CRecordingDialog third;
    ASSERT_TRUE(ScreenSaverConfigureDialog(third, EDialogMessage::InitDialog));
    for (const SStored& s : stored) EXPECT_EQ(third.Selected[s.Control], 0) << s.Name;

    EXPECT_TRUE(third.Select(IdMonitors, 3));
    EXPECT_TRUE(third.Select(IdOrder, 1));
    EXPECT_TRUE(third.Select(IdStatusLine, 1));
    EXPECT_TRUE(third.Select(IdBatteryFrameRate, 1));
    EXPECT_EQ(Stored("Monitors"), "Span");  // nothing stored before OK
    EXPECT_TRUE(third.Click(IdOk));
    // Selections are stored as words, not indices: index 3 of the monitor list becomes "main", and
    // index 1 of the order list "shuffle".
    EXPECT_EQ(Stored("Monitors"), "main");
    EXPECT_EQ(Stored("Order"), "shuffle");
    EXPECT_EQ(Stored("StatusLine"), "hidden");
    EXPECT_EQ(Stored("BatteryFrameRate"), "full");
}

TEST_F(ConfigureDialog, CancelLeavesTheChoicesStored)
{
    Store("Monitors", "span");
    Open();
    EXPECT_EQ(m_dialog.Selected[IdMonitors], 1);
    m_dialog.Select(IdMonitors, 2);
    m_dialog.Select(IdOrder, 2);
    EXPECT_TRUE(m_dialog.Click(IdCancel));
    EXPECT_EQ(Stored("Monitors"), "span");
    // Order had no stored value, and Cancel does not write its default either.
    EXPECT_EQ(Stored("Order"), "(missing)");
}

TEST_F(ConfigureDialog, ASelectionOutsideTheListIsTheDefault)
{
    // Starting from "shuffle" shows that index 9 resets the order to Turn; a handler that merely
    // ignored the bad index would leave Shuffle in place.
    Store("Order", "shuffle");
    Open();
    m_dialog.Select(IdOrder, 9);
    EXPECT_EQ(g_Settings->Order, EOrderChoice::Turn);
    m_dialog.Select(IdOrder, -1);
    EXPECT_EQ(g_Settings->Order, EOrderChoice::Turn);
    m_dialog.Select(IdOrder, 2);
    EXPECT_EQ(g_Settings->Order, EOrderChoice::Continue);
}

// Records what the callback asks of the browser, so the start folder and the warning can be
// checked without showing anything.
class CRecordingBrowser : public CFolderBrowser {
public:
    std::vector<std::string> Selections;
    std::vector<std::pair<std::string, std::string>> Warnings;
    void SetSelection(const std::string& path) override { Selections.push_back(path); }
    void ShowWarning(const std::string& text, const std::string& caption) override { Warnings.emplace_back(text, caption); }
};

TEST(BrowseCallback, OpensAtTheFolderAndRefusesInvalidNames)
{
    CRecordingBrowser browser;
    const std::string start = "/home/me/Systems/";
    EXPECT_EQ(BrowseCallback(browser, EBrowseMessage::Initialized, "", &start), 0);
    EXPECT_EQ(BrowseCallback(browser, EBrowseMessage::Initialized, "", nullptr), 0);
    // One entry after two calls: the null start folder selects nothing.
    EXPECT_EQ(browser.Selections, std::vector<std::string>{start});

    // The "%s" in the name has to come out unchanged in the warning, so the path must not be used
    // as a format string. The result 1 marks the refused name; the other messages here return 0.
    EXPECT_EQ(BrowseCallback(browser, EBrowseMessage::ValidateFailed, "/no/such %s place", nullptr), 1);
    ASSERT_EQ(browser.Warnings.size(), 1u);
    EXPECT_EQ(browser.Warnings[0].first, "The directory name '/no/such %s place' is not valid.");
    EXPECT_EQ(browser.Warnings[0].second, "Invalid path");
    EXPECT_EQ(BrowseCallback(browser, EBrowseMessage::Other, "", nullptr), 0);
}

}  // namespace
