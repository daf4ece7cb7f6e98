// Parsing the saver's command line.
#include "platform/posix/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// Used for the scheme of --archive. The cast to unsigned char matters: std::tolower is undefined
// for negative values, which a plain char holding a UTF-8 byte may have.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// XScreenSaver's common options that take no value and change nothing here.
bool IsIgnoredFlag(const std::string& a)
{
    for (const char* f : {"-install", "-noinstall", "-mono", "-pair", "-sync", "-synchronous", "-no-fps",
                          "-nofps", "-dbuf", "-no-dbuf", "-db", "-no-db"})
        if (a == f) return true;
    return false;
}

// XScreenSaver's common options that take a value we do not use.
bool IsIgnoredOption(const std::string& a)
{
    for (const char* f : {"-visual", "-delay", "-name", "-title", "-bg", "-background", "-fg", "-foreground",
                          "-xrm"})
        if (a == f) return true;
    return false;
}

// The names that ParseCommandLine also takes with two dashes. An option of this style added to the
// parser must be listed here, or in one of the two ignored lists, or its two-dash form ends as an
// unknown argument.
bool IsXScreenSaverOption(const std::string& a)
{
    for (const char* f : {"-root", "-window", "-window-id", "-fps", "-display", "-geometry"})
        if (a == f) return true;
    return IsIgnoredFlag(a) || IsIgnoredOption(a);
}

// Takes the whole text or nothing, and writes frames only on success. Zero and negative numbers
// pass: the only range kept here is that of a 32-bit integer.
bool ParseFrames(const std::string& text, std::int32_t& frames)
{
    // strtoll converts nothing in an empty text and leaves end on the terminating null, which
    // would pass the check below as a valid 0.
    if (text.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // look like a failure here.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    frames = static_cast<std::int32_t>(value);
    return true;
}

// MINUTES of --idle-watch: digits with an optional fraction ("5", "0.5",
// "2.25"), read without the locale, as whole seconds from 1 to a day.
bool ParseIdleMinutes(const std::string& text, int& seconds)
{
    double minutes = 0.0, scale = 1.0;
    bool digits = false, point = false;
    for (char ch : text) {
        // Only the first point is taken. A second one falls through to the digit check and fails,
        // so "1.2.3" is refused, while ".5" and "5." are both accepted.
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (ch < '0' || ch > '9' || text.size() > 16) return false;
        digits = true;
        // Each digit after the point first shrinks scale to its own place: "2.25" adds 2 * 0.1 and
        // then 5 * 0.01 to the 2.
        if (point) minutes += (ch - '0') * (scale /= 10.0);
        else minutes = minutes * 10.0 + (ch - '0');
    }
    // Catches the empty text and a lone ".", which pass the loop without an error.
    if (!digits) return false;
    // Adding a half makes the cast below round to the nearest second: "0.01" gives 0.6 + 0.5 =
    // 1.1, so 1 second, while "0.001" gives 0.56 and is refused as less than one. At the top,
    // "1440" gives 86400.5, which is still below MaxIdleSeconds + 1.
    const double rounded = minutes * 60.0 + 0.5;
    if (rounded < 1.0 || rounded >= MaxIdleSeconds + 1.0) return false;
    seconds = static_cast<int>(rounded);
    return true;
}

// "800x600+10-5" gives 800 and 600; what follows the first sign after the height is not checked.
// Width and height are written only when both are good, so a failure leaves the caller's values
// alone.
bool ParseGeometry(const std::string& text, int& width, int& height)
{
    // WxH, optionally followed by a position that we leave to the window manager.
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
    const char* hText = end + 1;
    const long h = std::strtol(hText, &end, 10);
    if (end == hText || (*end != '\0' && *end != '+' && *end != '-')) return false;
    // Also covers overflow without a look at errno: strtol then returns the largest or smallest
    // long, and both lie outside these limits.
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Starts from a fresh SCommandLine, so a usage error drops whatever the arguments before it had
// set.
SCommandLine Invalid(std::string error)
{
    SCommandLine c;
    c.Mode = EHostMode::Invalid;
    c.Error = std::move(error);
    return c;
}

// A Windows letter argument: s, /s, -P:123, --c ...; letter is lower case.
// The letter may stand alone, as Windows passes it to some savers.
bool SplitLetter(const std::string& a, char& letter, std::string& rest)
{
    std::size_t i = 0;
    if (a.rfind("--", 0) == 0) i = 2;
    else if (!a.empty() && (a[0] == '/' || a[0] == '-')) i = 1;
    // Nothing is left after the prefix: an empty argument, "/", "-" or "--".
    if (i >= a.size()) return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
    if (c != 's' && c != 'p' && c != 'l' && c != 'c' && c != 'a') return false;
    rest = a.substr(i + 1);
    // Only ":" may follow the letter, so a longer word that merely begins with one, such as
    // "/speed", is no letter argument. "-P:123" passes with letter 'p' and rest "123".
    if (!rest.empty() && rest[0] != ':') return false;
    if (!rest.empty()) rest.erase(0, 1);
    letter = c;
    return true;
}

}  // namespace

// Writes id only on success; the /c and /a cases rely on that when they try an argument that may
// not be an id.
bool ParseWindowId(const std::string& text, unsigned long& id)
{
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge number.
    // Asking for a digit first rules out both.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x1e" reads as 30. A bare "0x" stops at the 'x' and is
    // refused by the check of end.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFFFFFFull) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

// Goes through the arguments once, left to right. Each mode option overwrites Mode, so the last
// one wins: "-root /s" gives full screen. The first error ends the parse at once, and --help does
// not stop it, so a bad argument after --help still gives Invalid.
SCommandLine ParseCommandLine(const std::vector<std::string>& given)
{
    // XScreenSaver 6 passes its options with two dashes (--root): take them
    // in their one-dash form.
    std::vector<std::string> arguments = given;
    for (std::string& a : arguments)
        if (a.rfind("--", 0) == 0 && IsXScreenSaverOption(a.substr(1))) a.erase(0, 1);

    SCommandLine c;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        // Moves i on to the value, so the loop does not read it again as an option. Call it at
        // most once per round and only when hasNext is true, which vouches for a single further
        // argument. The reference a keeps naming the option itself.
        auto next = [&]() -> const std::string& { return arguments[++i]; };

        // Our own options, "--name value" or "--name=value".
        std::string name = a, value;
        bool inlineValue = false;
        // Splits at the first '=', so a value may contain more of them. In "--folder=" the value
        // is empty but still counts as given, and the next argument is not taken in its place.
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            name = a.substr(0, a.find('='));
            value = a.substr(a.find('=') + 1);
            inlineValue = true;
        }
        if (ChoiceSettingOfOption(name)) {
            if (!inlineValue) {
                if (!hasNext) return Invalid(name + " needs a value");
                value = next();
            }
            const std::optional<std::string> error = TakeChoiceOverride(name, value, c.Overrides);
            if (!error->empty()) return Invalid(*error);
            continue;
        }
        if (name == "--folder" || name == "--frames" || name == "--archive") {
            if (!inlineValue) {
                if (!hasNext) return Invalid(name + " needs a value");
                value = next();
            }
            if (name == "--folder") {
                if (value.empty()) return Invalid("--folder needs a folder");
                // A folder and an archive exclude each other: each clears the other, so the later
                // option on the line decides.
                c.Overrides.Folder = value;
                c.Overrides.ArchiveServer.reset();
            } else if (name == "--frames") {
                std::int32_t frames = 0;
                if (!ParseFrames(value, frames)) return Invalid("--frames needs a whole number, not '" + value + "'");
                c.Overrides.FramesPerSystem = frames;
            } else {
                const std::string scheme = Lower(value.substr(0, value.find("://")));
                if (value.find("://") != std::string::npos && scheme != "http" && scheme != "https")
                    return Invalid("--archive needs an http or https address, not '" + value + "'");
                if (value.empty()) return Invalid("--archive needs an address");
                c.Overrides.ArchiveServer = value;
                c.Overrides.Folder.reset();
            }
            continue;
        }
        if (name == "--idle-watch") {
            if (!inlineValue) {
                if (!hasNext)
                    return Invalid("--idle-watch needs MINUTES, the idle time before the saver starts "
                                   "(for example --idle-watch 5)");
                value = next();
            }
            if (!ParseIdleMinutes(value, c.IdleSeconds))
                return Invalid("--idle-watch needs MINUTES, a number of minutes above 0 and up to 1440 "
                               "(0.5 is half a minute), not '" + value + "'");
            c.Mode = EHostMode::IdleWatch;
            continue;
        }
        // From here on the whole argument is compared, not name, so "--wallpaper=1" does not match
        // and ends as an unknown argument.
        if (a == "--wallpaper") {
            c.Mode = EHostMode::Wallpaper;
            continue;
        }
        if (a == "--help" || a == "-help" || a == "-h") {
            c.Mode = EHostMode::Help;
            continue;
        }

        // XScreenSaver's options.
        if (a == "-root") {
            c.Mode = EHostMode::Root;
            continue;
        }
        if (a == "-window") {
            c.Mode = EHostMode::Window;
            continue;
        }
        if (a == "-window-id") {
            // The order matters: next() must not run when no argument follows.
            if (!hasNext || !ParseWindowId(next(), c.WindowId)) return Invalid("-window-id needs a window id");
            c.Mode = EHostMode::Preview;
            continue;
        }
        if (a == "-fps") {
            c.ShowFps = true;
            continue;
        }
        if (a == "-display" || a == "-geometry") {
            if (!hasNext) return Invalid(a + " needs a value");
            const std::string& v = next();
            if (a == "-display") c.Display = v;
            else if (!ParseGeometry(v, c.Width, c.Height)) return Invalid("-geometry needs WIDTHxHEIGHT");
            continue;
        }
        if (IsIgnoredFlag(a)) continue;
        if (IsIgnoredOption(a)) {
            if (!hasNext) return Invalid(a + " needs a value");
            // Steps over the value unread; otherwise the "/s" in "-title /s" would be taken as a
            // mode.
            ++i;
            continue;
        }

        // The Windows letters.
        char letter = 0;
        std::string rest;
        // Tried last, after the options with full names have had their turn.
        if (SplitLetter(a, letter, rest)) {
            switch (letter) {
            case 's':
                if (!rest.empty()) return Invalid("/s takes no window id");
                c.Mode = EHostMode::FullScreen;
                break;
            case 'p':
            case 'l':
                // An id joined with ":" comes first; only without one is the next argument used,
                // whatever it looks like. "/p --folder" therefore fails as a bad id.
                if (rest.empty() && hasNext) rest = next();
                if (!ParseWindowId(rest, c.WindowId)) return Invalid(a + " needs a window id");
                c.Mode = EHostMode::Preview;
                break;
            // The id is optional here, so the next argument is used up only if it parses as one.
            // In "/c --folder DIR" the --folder stays for the next round.
            case 'c':
                // The dialog's parent window is of no use on X11: accepted, unused.
                if (rest.empty() && hasNext && ParseWindowId(arguments[i + 1], c.WindowId)) ++i;
                else if (!rest.empty() && !ParseWindowId(rest, c.WindowId)) return Invalid(a + ": not a window id");
                c.Mode = EHostMode::Configure;
                break;
            case 'a':
                if (rest.empty() && hasNext && ParseWindowId(arguments[i + 1], c.WindowId)) ++i;
                c.Mode = EHostMode::Password;
                break;
            }
            continue;
        }
        return Invalid("unknown argument '" + a + "'");
    }
    return c;
}

// Plain text with no tie to the parser: an option, a value or a limit changed in ParseCommandLine
// has to be changed here by hand.
std::string UsageText()
{
    return "usage: zelmora [/s | /p ID | /c | /a | -root | -window-id ID | -window | --wallpaper\n"
           "                | --idle-watch MINUTES] [-fps]\n"
           "               [--folder DIR] [--frames N] [--archive http://HOST[:PORT]]\n"
           "               [--monitors each|span|different|main] [--order turn|shuffle|continue]\n"
           "               [--status shown|hidden] [--battery half|full]\n"
           "  /s             full screen until a key, a button, a mouse move or a focus change\n"
           "  --idle-watch MINUTES  stay in the background and start full screen whenever\n"
           "                 the session has been idle that long (not while a program\n"
           "                 inhibits idleness)\n"
           "  /p ID, -window-id ID  draw into the X window ID\n"
           "  -root          draw into $XSCREENSAVER_WINDOW (or the root window)\n"
           "  -window        a normal window (the default)\n"
           "  --wallpaper    behind the windows of every monitor until SIGTERM (X11: the root)\n"
           "  /c             the configure dialog\n"
           "  --folder DIR   play the system files (*.zlm) of DIR\n"
           "  --frames N     frames to show each system\n"
           "  --archive URL  play the daily archive of this server\n"
           "  --monitors M   each: the whole system on each monitor; span: one picture across\n"
           "                 them; different: a system of its own on each; main: the first only\n"
           "  --order O      turn: in turn; shuffle: a new order every start; continue: after\n"
           "                 the system shown last time\n"
           "  --status S     shown or hidden: the status line\n"
           "  --battery B    half or full: the frame rate while on battery\n"
           "The options starting with -- apply to this run only; /c stores settings.\n"
           "With WAYLAND_DISPLAY set, a window and full screen are Wayland's (every output);\n"
           "ZELMORA_HOST=x11 or ZELMORA_HOST=wayland chooses.\n";
}

// The checks run from strongest to weakest: the mode, then hostVariable, then -display, then
// waylandDisplay. With hostVariable "wayland" and -display :1, a window still goes to Wayland.
EHostKind ChooseHost(const SCommandLine& commandLine, const char* hostVariable, const char* waylandDisplay)
{
    if (commandLine.Mode != EHostMode::Window && commandLine.Mode != EHostMode::FullScreen &&
        commandLine.Mode != EHostMode::Wallpaper)
        return EHostKind::X11;
    // A std::string must not be built from a null pointer. Any text other than the two exact
    // lower-case names, "X11" for instance, decides nothing and leaves the choice to the checks
    // below.
    const std::string chosen = hostVariable ? hostVariable : "";
    if (chosen == "x11") return EHostKind::X11;
    if (chosen == "wayland") return EHostKind::Wayland;
    if (!commandLine.Display.empty()) return EHostKind::X11;
    // A variable that is set but empty counts as unset.
    return waylandDisplay && *waylandDisplay ? EHostKind::Wayland : EHostKind::X11;
}
