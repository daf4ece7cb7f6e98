// The GTK configure dialog on a private Xvfb: the ways of cancelling it, and
// the folder chooser's "Invalid path" warning.
#include <gtest/gtest.h>

// Our headers come before Xlib's, whose macros (BadValue, None...) would
// otherwise rewrite them.
#include "platform/gtk/configure_dialog_gtk.h"
#include "saver/configure_dialog.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/file_system.h"
#include "saver/services/settings_store.h"
#include "tests/saver/support/temp_folder.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "tests/host/x11_support.h"

namespace {

// The dialog's window, once zelmora has shown it; 0 after 20 s.
Window WaitForDialog(Display* display, CProcess& process)
{
    const auto start = std::chrono::steady_clock::now();
    Window w = 0;
    while (!w && process.IsRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        usleep(50000);
        w = FindWindowNamed(display, DialogCaption);
    }
    return w;
}

struct SCancelWay {
    const char* Name;
    bool Escape;  // else the window manager's close (WM_DELETE_WINDOW)
};

class ConfigureDialogCancel : public testing::TestWithParam<SCancelWay> {};

// The frames are edited, then the dialog is cancelled: it ends and stores nothing.
TEST_P(ConfigureDialogCancel, EndsAndStoresNothing)
{
    CXvfb x(640, 480);
    CTempFolder folder;
    CProcess dialog({ZelmoraPath(), "/c"}, {{"DISPLAY", x.Name()},
                                            {"ZELMORA_SETTINGS_FILE", folder / "settings"},
                                            {"GSETTINGS_BACKEND", "memory"}});
    const Window w = WaitForDialog(x.Connection(), dialog);
    ASSERT_NE(w, 0u) << dialog.ErrorOutput();
    const std::string id = std::to_string(w);
    // Tab to the frames box, type a digit; OK would now store the change.
    ASSERT_TRUE(XdoTool(x.Name(), {"windowfocus", "--sync", id, "key", "--delay", "50", "Tab", "Tab", "End", "7"}));
    ASSERT_TRUE(dialog.IsRunning());
    if (GetParam().Escape) ASSERT_TRUE(XdoTool(x.Name(), {"key", "Escape"}));
    else SendDeleteWindow(x.Connection(), w);
    EXPECT_EQ(dialog.Wait(10), 0) << dialog.ErrorOutput();
    EXPECT_EQ(folder.ListFolder(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ConfigureDialogCancel,
                         testing::Values(SCancelWay{"Escape", true}, SCancelWay{"CloseButton", false}),
                         [](const testing::TestParamInfo<SCancelWay>& info) { return std::string(info.param.Name); });

// The dialog runs in this process; a timer walks through the folder chooser
// as a user would.
struct SWalk {
    std::string Display;
    std::string Typed;
    int Step = 0;
    std::string WarningText;
    std::string WarningTitle;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    bool TimedOut = false;
};

GtkWidget* ShownWindow(const char* title)
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = windows; l; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t && std::string(t) == title && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
    }
    g_list_free(windows);
    return found;
}

// The button with this label below widget.
GtkWidget* FindButton(GtkWidget* widget, const char* label)
{
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
        std::string(gtk_button_get_label(GTK_BUTTON(widget))) == label)
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* l = children; l && !found; l = l->next) found = FindButton(GTK_WIDGET(l->data), label);
        g_list_free(children);
    }
    return found;
}

// Clicks from an idle callback: the click may run a nested dialog loop, during
// which the walk's timer must go on.
void ClickLater(GtkWidget* button)
{
    g_idle_add(
        [](gpointer b) -> gboolean {
            gtk_button_clicked(GTK_BUTTON(b));
            return G_SOURCE_REMOVE;
        },
        button);
}

gboolean WalkStep(gpointer data)
{
    SWalk& walk = *static_cast<SWalk*>(data);
    if (std::chrono::steady_clock::now() - walk.Start > std::chrono::seconds(30)) {
        // Stuck: cancel whatever dialog is up, then end the dialog's loop.
        walk.TimedOut = true;
        bool dialogShown = false;
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l; l = l->next) {
            if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
                gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
                dialogShown = true;
            }
        }
        g_list_free(windows);
        if (dialogShown) return G_SOURCE_CONTINUE;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    switch (walk.Step) {
    case 0:  // the dialog is up: open the folder chooser
        if (GtkWidget* d = ShownWindow(DialogCaption)) {
            GtkWidget* button = FindButton(d, g_Settings->Directory.c_str());
            if (!button) break;
            ClickLater(button);
            ++walk.Step;
        }
        break;
    case 1:  // the chooser is up: type a name that is no folder
        if (GtkWidget* chooser = ShownWindow(BrowseTitle)) {
            const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(chooser)));
            XdoTool(walk.Display, {"windowfocus", "--sync", id, "key", "ctrl+l"});
            XdoTool(walk.Display, {"type", "--delay", "30", walk.Typed});
            XdoTool(walk.Display, {"key", "Return"});
            ++walk.Step;
        }
        break;
    case 2:  // the warning
        if (GtkWidget* box = ShownWindow(InvalidPathCaption)) {
            gchar* text = nullptr;
            g_object_get(box, "text", &text, nullptr);
            walk.WarningText = text ? text : "";
            walk.WarningTitle = gtk_window_get_title(GTK_WINDOW(box));
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
            ++walk.Step;
        }
        break;
    case 3:  // back in the chooser, which stayed open: cancel it
        if (GtkWidget* chooser = ShownWindow(BrowseTitle); chooser && !ShownWindow(InvalidPathCaption)) {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            ++walk.Step;
        }
        break;
    case 4:  // and the dialog
        if (!ShownWindow(BrowseTitle)) {
            if (GtkWidget* d = ShownWindow(DialogCaption)) {
                ClickLater(FindButton(d, "Cancel"));
                return G_SOURCE_REMOVE;
            }
        }
        break;
    }
    return G_SOURCE_CONTINUE;
}

TEST(ConfigureDialogGtk, InvalidPathWarningNamesTheTypedText)
{
    CXvfb x(800, 600);
    CTempFolder folder;
    CScopedEnvironment display("DISPLAY", x.Name());
    CScopedEnvironment store("ZELMORA_SETTINGS_FILE", folder / "settings");
    CScopedEnvironment gsettings("GSETTINGS_BACKEND", "memory");
    CreateGlobals();
    g_Settings->DownloadFromWeb = false;
    g_Settings->Directory = folder.Path() + "/";
    SaveSaverSettings();

    SWalk walk;
    walk.Display = x.Name();
    walk.Typed = "zz-no-such-folder";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    g_timeout_add(100, WalkStep, &walk);
    EXPECT_EQ(RunConfigureDialog(), 0);
    ReleaseGlobals();
    EXPECT_FALSE(walk.TimedOut) << "stuck at step " << walk.Step;
    EXPECT_EQ(walk.Step, 4);
    EXPECT_EQ(walk.WarningTitle, "Invalid path");
    EXPECT_EQ(walk.WarningText, "The directory name 'zz-no-such-folder' is not valid.");
    // Refused, not made.
    EXPECT_FALSE(FolderExists(folder / "zz-no-such-folder"));
}

// The drop-down lists of the choice settings below widget, in the order of
// the dialog.
void FindLists(GtkWidget* widget, std::vector<GtkWidget*>& lists)
{
    if (GTK_IS_COMBO_BOX(widget)) {
        lists.push_back(widget);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* l = children; l; l = l->next) FindLists(GTK_WIDGET(l->data), lists);
        g_list_free(children);
    }
}

struct SChoiceWalk {
    std::vector<int> Shown;
    bool Done = false;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

// Once the dialog is up: what its lists show, then a choice in each as a
// user's selection makes it, then OK.
gboolean ChoiceStep(gpointer data)
{
    SChoiceWalk& walk = *static_cast<SChoiceWalk*>(data);
    GtkWidget* d = ShownWindow(DialogCaption);
    if (!d) {
        if (std::chrono::steady_clock::now() - walk.Start < std::chrono::seconds(30)) return G_SOURCE_CONTINUE;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    std::vector<GtkWidget*> lists;
    FindLists(d, lists);
    // Top to bottom, as the grid's rows lie.
    auto row = [](GtkWidget* w) {
        gint top = 0;
        gtk_container_child_get(GTK_CONTAINER(gtk_widget_get_parent(w)), w, "top-attach", &top, nullptr);
        return top;
    };
    std::sort(lists.begin(), lists.end(), [&](GtkWidget* a, GtkWidget* b) { return row(a) < row(b); });
    for (GtkWidget* list : lists) walk.Shown.push_back(gtk_combo_box_get_active(GTK_COMBO_BOX(list)));
    const int chosen[] = {1, 2, 0, 1};
    for (std::size_t i = 0; i < lists.size() && i < 4; ++i) gtk_combo_box_set_active(GTK_COMBO_BOX(lists[i]), chosen[i]);
    walk.Done = true;
    ClickLater(FindButton(d, "OK"));
    return G_SOURCE_REMOVE;
}

TEST(ConfigureDialogGtk, ChoiceListsShowTheStoredSettingsAndOkStoresTheChosen)
{
    CXvfb x(800, 600);
    CTempFolder folder;
    CScopedEnvironment display("DISPLAY", x.Name());
    CScopedEnvironment store("ZELMORA_SETTINGS_FILE", folder / "settings");
    CreateGlobals();
    // Stored: two words and two bad values, which show as the defaults.
    ASSERT_TRUE(WriteSetting("Monitors", "main"));
    ASSERT_TRUE(WriteSetting("Order", "sideways"));
    ASSERT_TRUE(WriteSetting("StatusLine", "hidden"));
    ASSERT_TRUE(CSettingsStore(folder / "settings").WriteValue(SaverSettingsKey, "BatteryFrameRate",
                                                               {EStoreValueType::Dword, std::string("\x01\0\0\0", 4)}));
    SChoiceWalk walk;
    g_timeout_add(100, ChoiceStep, &walk);
    EXPECT_EQ(RunConfigureDialog(), 0);
    ReleaseGlobals();
    ASSERT_TRUE(walk.Done);
    EXPECT_EQ(walk.Shown, (std::vector<int>{3, 0, 1, 0}));
    std::string text;
    for (const auto& [name, word] : {std::pair{"Monitors", "span"}, std::pair{"Order", "continue"},
                                     std::pair{"StatusLine", "shown"}, std::pair{"BatteryFrameRate", "full"}}) {
        EXPECT_TRUE(ReadSetting(name, text)) << name;
        EXPECT_EQ(text, word) << name;
    }
}

}  // namespace
