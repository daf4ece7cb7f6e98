// Zelmora.scr: the Windows screen saver. Reads the command line and hands
// over to the host (full screen or preview) or to the configure dialog.
#include <windows.h>
#include <ole2.h>

#include "platform/win32/command_line_win32.h"
#include "platform/win32/configure_dialog_win32.h"
#include "platform/win32/saver_host_win32.h"
#include "platform/win32/gdi_fonts.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    const SScreenSaverCommandLine parsed = ParseScreenSaverCommandLine(commandLine ? commandLine : "");
    switch (parsed.Mode) {
    case EScreenSaverMode::Password:
        // Windows NT and later ask for the logon password themselves.
        return 0;
    case EScreenSaverMode::Invalid:
        return 2;
    case EScreenSaverMode::Configure: {
        // The folder browser's new dialog style needs OLE on this thread.
        const HRESULT ole = ::OleInitialize(nullptr);
        CreateGlobals();
        RunConfigureDialog(instance, reinterpret_cast<HWND>(parsed.Window));
        ReleaseGlobals();
        if (SUCCEEDED(ole)) ::OleUninitialize();
        return 0;
    }
    case EScreenSaverMode::FullScreen:
    case EScreenSaverMode::Preview:
        break;
    }
    CreateGlobals();
    g_SettingsOverrides = parsed.Overrides;
    g_Document->Renderer.Environment.SetGlyphRasteriser(MakeGdiGlyphRasteriser());
    const int status = RunScreenSaver(instance, parsed);
    ReleaseGlobals();
    return status;
}
