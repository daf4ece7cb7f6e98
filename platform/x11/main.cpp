// zelmora: the screen saver program. Reads the command line and hands over to
// the Wayland or the X11 host, the configure dialog or the usage text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gtk/configure_dialog_gtk.h"
#include "platform/idle/idle_watch.h"
#include "platform/wayland/wayland_host.h"
#include "platform/posix/command_line.h"
#include "platform/x11/saver_host.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

int main(int argc, char** argv)
{
    const SCommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.Mode) {
    case EHostMode::Invalid:
        std::fprintf(stderr, "zelmora: %s\n%s", commandLine.Error.c_str(), UsageText().c_str());
        return 2;
    case EHostMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case EHostMode::Password:
        std::puts("zelmora has no password of its own: on Linux the screen locker (such as XScreenSaver) "
                  "asks for your login password.");
        return 0;
    case EHostMode::IdleWatch:
        return RunIdleWatch(commandLine);
    case EHostMode::Configure: {
        CreateGlobals();
        const int status = RunConfigureDialog();
        ReleaseGlobals();
        return status;
    }
    default: {
        TuneAllocatorForRendering();
        CreateGlobals();
        g_Document->Renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
        // ZELMORA_CHECK_GL: the errors raised before the star pass, which
        // reads and discards the error flag, are reported too.
        if (const char* check = std::getenv("ZELMORA_CHECK_GL"); check && *check && std::strcmp(check, "0") != 0) {
            g_Document->Renderer.Environment.SetGlErrorReport(
                [](unsigned error) { std::fprintf(stderr, "zelmora: GL error 0x%04x\n", error); });
        }
        g_SettingsOverrides = commandLine.Overrides;
        const char* hostVariable = std::getenv("ZELMORA_HOST");
        int status = 0;
        // A connection handed over (WAYLAND_SOCKET, as a locker running us on
        // a display of its own gives it) names a Wayland display too.
        const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
        if (!waylandDisplay || !*waylandDisplay) waylandDisplay = std::getenv("WAYLAND_SOCKET");
        if (ChooseHost(commandLine, hostVariable, waylandDisplay) == EHostKind::Wayland) {
            bool connected = false;
            status = RunWaylandSaverHost(commandLine, connected);
            // A Wayland display that is named but not there: X11, unless asked for.
            const bool asked = hostVariable && std::strcmp(hostVariable, "wayland") == 0;
            if (!connected && !asked) {
                std::fputs("zelmora: trying X11\n", stderr);
                status = RunSaverHost(commandLine);
            }
        } else {
            status = RunSaverHost(commandLine);
        }
        ReleaseGlobals();
        return status;
    }
    }
}
