// GTK widgets for the configure dialog; every decision is the dialog logic's.
#include "platform/gtk/configure_dialog_gtk.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "saver/choice_settings.h"
#include "saver/configure_dialog.h"
#include "saver/services/file_system.h"

namespace {

// The text of the chooser's location field ("Type a file name"), when it
// shows one: the name as the user typed it, before GTK makes it a path.
std::string TypedLocation(GtkWidget* widget)
{
    // A hidden entry counts as empty, so text left in a location field that is no longer shown is
    // not taken for a typed name. Search entries are passed over for the same reason: their text
    // is a query, not a path.
    if (GTK_IS_ENTRY(widget) && !GTK_IS_SEARCH_ENTRY(widget))
        return gtk_widget_get_mapped(widget) ? gtk_entry_get_text(GTK_ENTRY(widget)) : "";
    std::string found;
    if (GTK_IS_CONTAINER(widget)) {
        // forall: the chooser's own inner widgets are not among its plain children.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer result) {
                std::string& text = *static_cast<std::string*>(result);
                // The first non-empty text wins; once it is found, the remaining children are not
                // searched.
                if (text.empty()) text = TypedLocation(child);
            },
            &found);
    }
    return found;
}

// Lets BrowseCallback act on the open folder dialog. Both widgets are borrowed, so the object may
// be used only until BrowseForFolder destroys the dialog.
class CGtkFolderBrowser : public CFolderBrowser {
public:
    CGtkFolderBrowser(GtkWidget* dialog, GtkWidget* chooser) : m_dialog(dialog), m_chooser(chooser) {}
    void SetSelection(const std::string& path) override
    {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(m_chooser), path.c_str());
    }
    void ShowWarning(const std::string& text, const std::string& caption) override
    {
        // The text is passed as an argument to "%s", so a percent sign in a folder name is shown
        // and not read as a format.
        GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(m_dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                                GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
        // Blocks until the warning is dismissed; only then does the loop in BrowseForFolder offer
        // the chooser again.
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
    }

private:
    GtkWidget* m_dialog;
    GtkWidget* m_chooser;
};

// Sits between GTK and the dialog logic. A user's action reaches a static handler, goes through
// Command to ScreenSaverConfigureDialog, and the logic answers by calling the overrides below. GTK
// holds the object's address as signal data, so it must stay in place while the window exists.
class CGtkConfigureDialog : public CConfigureDialog {
public:
    CGtkConfigureDialog();
    // Destroying the top-level window takes the widgets packed into it along, so they need no
    // release of their own.
    ~CGtkConfigureDialog() override
    {
        if (m_window) gtk_widget_destroy(m_window);
    }

    // Returns once EndDialog has stopped the main loop. The controls were already filled by the
    // constructor.
    void Run()
    {
        gtk_widget_show_all(m_window);
        gtk_main();
    }

    void SetChecked(int control, bool checked) override
    {
        if (control != IdDownloadFromWeb) return;
        // GTK emits "toggled" from inside the call below, so the flag must be up before it. The
        // old value is put back instead of false because the constructor runs InitDialog with the
        // flag already set, and clearing it here would let later changes in that pass through as
        // commands.
        const bool was = m_quiet;
        m_quiet = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_check), checked);
        m_quiet = was;
    }
    bool IsChecked(int control) override
    {
        return control == IdDownloadFromWeb && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_check));
    }
    void EnableControl(int control, bool enabled) override
    {
        // An id without a widget gives null and is ignored.
        if (GtkWidget* w = Control(control)) gtk_widget_set_sensitive(w, enabled);
    }
    void SetControlText(int control, const std::string& text) override
    {
        const bool was = m_quiet;
        // Besides holding back the change command, the flag opens the digit filter in
        // OnInsertText: a stored "-5" could not be shown without it.
        m_quiet = true;
        if (control == IdSelectDirectory) gtk_button_set_label(GTK_BUTTON(m_button), text.c_str());
        if (control == IdFramesPerSystem) gtk_entry_set_text(GTK_ENTRY(m_entry), text.c_str());
        m_quiet = was;
    }
    std::string GetControlText(int control) override
    {
        if (control == IdFramesPerSystem) return gtk_entry_get_text(GTK_ENTRY(m_entry));
        if (control == IdSelectDirectory) return gtk_button_get_label(GTK_BUTTON(m_button));
        return {};
    }
    void SetChoices(int control, const std::vector<std::string>& texts, int selected) override
    {
        GtkWidget* list = Control(control);
        // A control that is not a drop-down list is left untouched.
        if (!list || !GTK_IS_COMBO_BOX_TEXT(list)) return;
        const bool was = m_quiet;
        m_quiet = true;
        // Old rows go first, so a repeated call replaces the choices and does not append to them.
        // A selected value of -1 leaves no row active.
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(list));
        for (const std::string& text : texts) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), text.c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(list), selected);
        m_quiet = was;
    }
    int GetSelectedChoice(int control) override
    {
        GtkWidget* list = Control(control);
        // The result is -1 both when no row is active and when the control is not a list.
        return list && GTK_IS_COMBO_BOX(list) ? gtk_combo_box_get_active(GTK_COMBO_BOX(list)) : -1;
    }
    // The argument is not used: RunConfigureDialog returns 0 after OK and Cancel alike.
    void EndDialog(bool) override
    {
        // gtk_main_quit only asks the loop to stop, and the current handler still runs to its end.
        // With the flag set first, signals that arrive after this point no longer reach the logic.
        m_ended = true;
        gtk_main_quit();
    }
    std::optional<std::string> BrowseForFolder(const SBrowseRequest& request) override;

private:
    // Maps a control id to its widget. Ids outside the fixed five are looked up in the choice
    // table, where entry i belongs to m_lists[i]; an unknown id gives null, which callers must
    // check.
    GtkWidget* Control(int id)
    {
        switch (id) {
        case IdDownloadFromWeb: return m_check;
        case IdSelectDirectory: return m_button;
        case IdFramesPerSystem: return m_entry;
        case IdOk: return m_ok;
        case IdCancel: return m_cancel;
        default:
            for (std::size_t i = 0; i < ChoiceSettingCount; ++i)
                if (ChoiceSettings()[i].Control == id) return m_lists[i];
            return nullptr;
        }
    }
    // The single gate between user actions and the logic: nothing passes while the logic itself is
    // changing a control, or after the dialog has ended.
    void Command(int id, EControlNotification notification)
    {
        if (m_quiet || m_ended) return;
        ScreenSaverConfigureDialog(*this, EDialogMessage::Command, id, notification);
    }

    // The handlers are static because GTK calls plain function pointers; self is the pointer given
    // to g_signal_connect.
    static void OnToggled(GtkToggleButton*, gpointer self)
    {
        static_cast<CGtkConfigureDialog*>(self)->Command(IdDownloadFromWeb, EControlNotification::Clicked);
    }
    static void OnDirectory(GtkButton*, gpointer self)
    {
        static_cast<CGtkConfigureDialog*>(self)->Command(IdSelectDirectory, EControlNotification::Clicked);
    }
    // Runs on every edit of the text, not just when the user leaves the field.
    static void OnFramesChanged(GtkEditable*, gpointer self)
    {
        static_cast<CGtkConfigureDialog*>(self)->Command(IdFramesPerSystem, EControlNotification::Change);
    }
    static void OnChoice(GtkComboBox* list, gpointer self)
    {
        auto* dialog = static_cast<CGtkConfigureDialog*>(self);
        // All the lists share this handler, so the sender is found by comparing widget pointers,
        // and its index gives the control id.
        for (std::size_t i = 0; i < ChoiceSettingCount; ++i)
            if (dialog->m_lists[i] == GTK_WIDGET(list))
                dialog->Command(ChoiceSettings()[i].Control, EControlNotification::Selected);
    }
    static void OnOk(GtkButton*, gpointer self)
    {
        static_cast<CGtkConfigureDialog*>(self)->Command(IdOk, EControlNotification::Clicked);
    }
    static void OnCancel(GtkButton*, gpointer self)
    {
        static_cast<CGtkConfigureDialog*>(self)->Command(IdCancel, EControlNotification::Clicked);
    }
    static gboolean OnClose(GtkWidget*, GdkEvent*, gpointer self)
    {
        // Closing the window is Cancel.
        static_cast<CGtkConfigureDialog*>(self)->Command(IdCancel, EControlNotification::Clicked);
        // TRUE stops GTK from destroying the window by itself. m_window must stay valid for the
        // destructor, which does that after the loop has ended.
        return TRUE;
    }
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
    {
        // Escape is Cancel, as in any dialog.
        if (event->keyval != GDK_KEY_Escape) return FALSE;
        static_cast<CGtkConfigureDialog*>(self)->Command(IdCancel, EControlNotification::Clicked);
        // Handled, so the key goes no further; the FALSE above lets every other key reach the
        // focused widget.
        return TRUE;
    }
    // Digits only: any other character typed or pasted is refused (the
    // logic's own texts, such as a negative stored number, are shown as they are).
    static void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint*, gpointer self)
    {
        // Text set through SetControlText comes this way too and is let through unchecked.
        if (static_cast<CGtkConfigureDialog*>(self)->m_quiet) return;
        // A negative length means the text ends at its null character.
        const std::size_t n = length < 0 ? std::char_traits<char>::length(text) : static_cast<std::size_t>(length);
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                gtk_widget_error_bell(GTK_WIDGET(editable));
                // The default handler, which does the inserting, runs after this one, so stopping
                // the signal drops the whole insertion: pasting "12a" adds nothing, not "12".
                g_signal_stop_emission_by_name(editable, "insert-text");
                return;
            }
        }
    }

    // The one widget destroyed explicitly; the pointers below refer to its descendants.
    GtkWidget* m_window = nullptr;
    GtkWidget* m_check = nullptr;
    GtkWidget* m_button = nullptr;
    GtkWidget* m_entry = nullptr;
    GtkWidget* m_ok = nullptr;
    GtkWidget* m_cancel = nullptr;
    GtkWidget* m_lists[ChoiceSettingCount] = {};  // the choice settings' drop-down lists
    bool m_quiet = false;  // changes made by the logic itself are not commands
    // Set by EndDialog and not cleared again, so one object serves one run.
    bool m_ended = false;
};

// Builds the widgets, connects the signals, and lets the logic fill the controls last, since its
// calls need the widgets to exist.
CGtkConfigureDialog::CGtkConfigureDialog()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), DialogCaption);
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    // The height of -1 leaves it to the content.
    gtk_window_set_default_size(GTK_WINDOW(m_window), 430, -1);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_container_add(GTK_CONTAINER(m_window), box);

    m_check = gtk_check_button_new_with_label(DownloadCheckText);
    gtk_box_pack_start(GTK_BOX(box), m_check, FALSE, FALSE, 0);

    GtkWidget* label = gtk_label_new(DirectoryLabelText);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_margin_top(label, 8);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    m_button = gtk_button_new_with_label(DirectoryButtonText);
    gtk_box_pack_start(GTK_BOX(box), m_button, FALSE, FALSE, 0);

    label = gtk_label_new(FramesLabelText);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_margin_top(label, 8);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    m_entry = gtk_entry_new();
    gtk_entry_set_input_purpose(GTK_ENTRY(m_entry), GTK_INPUT_PURPOSE_DIGITS);
    // Enter in this field presses the window's default button, which is set to OK further down.
    gtk_entry_set_activates_default(GTK_ENTRY(m_entry), TRUE);
    gtk_box_pack_start(GTK_BOX(box), m_entry, FALSE, FALSE, 0);

    // The choice settings, a label and a drop-down list each.
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_widget_set_margin_top(grid, 16);
    for (std::size_t i = 0; i < ChoiceSettingCount; ++i) {
        GtkWidget* name = gtk_label_new(ChoiceSettings()[i].Label);
        gtk_label_set_xalign(GTK_LABEL(name), 0.0f);
        m_lists[i] = gtk_combo_box_text_new();
        gtk_widget_set_hexpand(m_lists[i], TRUE);
        gtk_grid_attach(GTK_GRID(grid), name, 0, static_cast<gint>(i), 1, 1);
        gtk_grid_attach(GTK_GRID(grid), m_lists[i], 1, static_cast<gint>(i), 1, 1);
        // The list is still empty here; it gets its rows when the logic calls SetChoices.
        g_signal_connect(m_lists[i], "changed", G_CALLBACK(OnChoice), this);
    }
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
    gtk_widget_set_margin_top(buttons, 24);
    m_ok = gtk_button_new_with_label("OK");
    m_cancel = gtk_button_new_with_label("Cancel");
    gtk_box_pack_start(GTK_BOX(buttons), m_ok, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), m_cancel, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), buttons, FALSE, FALSE, 0);
    // A widget must be able to be the default before the window can take it as such.
    gtk_widget_set_can_default(m_ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(m_window), m_ok);

    g_signal_connect(m_check, "toggled", G_CALLBACK(OnToggled), this);
    g_signal_connect(m_button, "clicked", G_CALLBACK(OnDirectory), this);
    g_signal_connect(m_entry, "insert-text", G_CALLBACK(OnInsertText), this);
    g_signal_connect(m_entry, "changed", G_CALLBACK(OnFramesChanged), this);
    g_signal_connect(m_ok, "clicked", G_CALLBACK(OnOk), this);
    g_signal_connect(m_cancel, "clicked", G_CALLBACK(OnCancel), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnClose), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPress), this);

    // Filling the controls is not user input. The logic calls virtual methods during construction,
    // which resolve to this class; overrides in a class derived from it would not be reached yet.
    m_quiet = true;
    ScreenSaverConfigureDialog(*this, EDialogMessage::InitDialog);
    m_quiet = false;
}

std::optional<std::string> CGtkConfigureDialog::BrowseForFolder(const SBrowseRequest& request)
{
    // A dialog of our own around GTK's folder chooser: GtkFileChooserDialog
    // would make a folder of any new name typed into it, where a name that
    // is no folder must be refused with the warning and leave the disk alone.
    GtkWidget* dialog = gtk_dialog_new_with_buttons(request.Title.c_str(), GTK_WINDOW(m_window),
                                                    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL |
                                                                                GTK_DIALOG_DESTROY_WITH_PARENT),
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 640, 440);
    // Enter in the location field selects, as the Select button does.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkWidget* chooser = gtk_file_chooser_widget_new(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    // Only local files are offered, because the result is used as a plain path.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), FALSE);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), chooser, TRUE, TRUE, 0);
    // gtk_dialog_run shows the dialog, but not the widgets added to its content area.
    gtk_widget_show_all(chooser);

    CGtkFolderBrowser browser(dialog, chooser);
    // An empty start text is passed as null, which tells the callback that there is no folder to
    // start from.
    BrowseCallback(browser, EBrowseMessage::Initialized, {}, request.StartText.empty() ? nullptr : &request.StartText);

    std::optional<std::string> chosen;
    // Cancel, Escape and closing the window give other responses, which end the loop with no
    // folder chosen. A refused name goes round again in the same dialog.
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // A typed name counts from the folder shown; without one, the folder
        // picked in the list, else the folder shown.
        const std::string typed = TypedLocation(chooser);
        std::string path;
        if (!typed.empty()) {
            if (typed[0] == '/') {
                path = typed;
            } else if (typed == "~" || typed.rfind("~/", 0) == 0) {
                // Only the user's own home is expanded: with /home/user as home, "~/maps" becomes
                // "/home/user/maps" and "~" the home itself. A name such as "~other" is taken as
                // relative.
                path = g_get_home_dir() + typed.substr(1);
            } else {
                gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
                // With /data shown, "maps" becomes "/data/maps".
                path = std::string(folder ? folder : "") + "/" + typed;
                // GTK hands over a newly allocated string, to be freed here; g_free accepts null.
                g_free(folder);
            }
        } else {
            gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            if (!name) name = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
            path = name ? name : "";
            g_free(name);
        }
        // Only an existing folder is accepted. Trailing slashes are then dropped, so "/data//" is
        // returned as "/data", while "/" stays because the last character is kept.
        if (!path.empty() && FolderExists(path)) {
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            chosen = path;
            break;
        }
        // The warning names what the user typed.
        BrowseCallback(browser, EBrowseMessage::ValidateFailed, typed.empty() ? path : typed, nullptr);
    }
    // The chooser goes with the dialog, so browser must not be used after this.
    gtk_widget_destroy(dialog);
    return chosen;
}

}  // namespace

// Returns 1 when GTK cannot start, otherwise 0 once the dialog has closed.
int RunConfigureDialog()
{
    // Must come before any widget is made. Unlike gtk_init, this call reports a missing display
    // and does not end the process.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("zelmora: the configure dialog needs a display\n", stderr);
        return 1;
    }
    CGtkConfigureDialog dialog;
    dialog.Run();
    return 0;
}
