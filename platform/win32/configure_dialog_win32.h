// The configure dialog of the Windows saver: dialog resource 2003 driven by
// the shared dialog logic (saver/configure_dialog.h), with the shell's folder
// picker (IFileOpenDialog).
#pragma once

#include <windows.h>

inline constexpr int ConfigureDialogId = 2003;
inline constexpr int SaverNameStringId = 1;
// The static text that says why the saver could not draw last time.
inline constexpr int DrawingProblemTextId = 1020;

// What the screen-saver library asks of a saver before its dialog: nothing
// to register here. Returns TRUE.
BOOL WINAPI RegisterDialogClasses(HANDLE instance);

// The dialog procedure of resource 2003.
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the modal dialog, owned by owner (or by nothing); returns when it ends.
void RunConfigureDialog(HINSTANCE instance, HWND owner);
