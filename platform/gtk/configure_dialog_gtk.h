// The configure dialog in GTK 3: the controls of the dialog's logic
// (saver/configure_dialog.h), a folder chooser and the "Invalid path" warning.
#pragma once

// Shows the modal dialog until OK, Cancel or closing; the saver's globals
// must exist. Returns the process's exit status: 0, or 1 without a display.
int RunConfigureDialog();
