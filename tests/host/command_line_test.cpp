/*
 * Feeds argument lists to ParseCommandLine and checks the SCommandLine that comes back; no mode is
 * ever started. A table of cases covers the choice of mode and the window number, and separate
 * tests cover what else is stored: idle seconds, overrides, picture size and error messages. The
 * last part cuts the commands out of the README, fills in their placeholders and sends them
 * through the same parser, so that the documentation and the parser cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/posix/command_line.h"

namespace {

// One row of the table: the arguments without the program's name, and what must come of them.
// WindowId is compared in every row, so it has to be 0 for refused arguments too.
struct SCase {
    std::vector<std::string> Arguments;
    EHostMode Mode;
    unsigned long WindowId;
};

class CommandLine : public testing::TestWithParam<SCase> {};

TEST_P(CommandLine, ChoosesTheMode)
{
    const SCommandLine c = ParseCommandLine(GetParam().Arguments);
    // The parser's message is printed on a mismatch, which tells why a row was refused when it
    // should have been accepted.
    EXPECT_EQ(c.Mode, GetParam().Mode) << c.Error;
    EXPECT_EQ(c.WindowId, GetParam().WindowId);
}

// The one-letter switches take either case, after a slash, one dash, two dashes or nothing. Their
// number follows a colon or is the next argument, in decimal or hexadecimal: 0x2a is 42. The
// letters p and l need a number other than 0, while c and a do without one. A number with anything
// behind it, such as 12abc, is refused as a whole.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::Values(
    SCase{{}, EHostMode::Window, 0},
    SCase{{"/s"}, EHostMode::FullScreen, 0},
    SCase{{"/S"}, EHostMode::FullScreen, 0},
    SCase{{"-s"}, EHostMode::FullScreen, 0},
    SCase{{"--s"}, EHostMode::FullScreen, 0},
    SCase{{"/p", "1234"}, EHostMode::Preview, 1234},
    SCase{{"/P:0x2a"}, EHostMode::Preview, 42},
    SCase{{"-l", "77"}, EHostMode::Preview, 77},
    SCase{{"/c"}, EHostMode::Configure, 0},
    SCase{{"/c:4242"}, EHostMode::Configure, 4242},
    SCase{{"/c:me"}, EHostMode::Invalid, 0},
    SCase{{"-C", "99"}, EHostMode::Configure, 99},
    SCase{{"/a", "5"}, EHostMode::Password, 5},
    SCase{{"/a"}, EHostMode::Password, 0},
    SCase{{"-root"}, EHostMode::Root, 0},
    SCase{{"-window-id", "0x1e00007"}, EHostMode::Preview, 0x1e00007},
    SCase{{"-window"}, EHostMode::Window, 0},
    SCase{{"-root", "-install", "-visual", "default", "-delay", "10000", "-fps", "-mono", "-pair"}, EHostMode::Root, 0},
    SCase{{"--help"}, EHostMode::Help, 0},
    SCase{{"--wallpaper"}, EHostMode::Wallpaper, 0},
    SCase{{"--wallpaper", "--folder", "/tmp"}, EHostMode::Wallpaper, 0},
    // XScreenSaver 6 doubles the dash.
    SCase{{"--root", "--fps"}, EHostMode::Root, 0},
    SCase{{"--window-id", "5"}, EHostMode::Preview, 5},
    SCase{{"--install", "--visual", "x", "--window"}, EHostMode::Window, 0},
    // The letter alone, as some callers pass it.
    SCase{{"s"}, EHostMode::FullScreen, 0},
    SCase{{"S"}, EHostMode::FullScreen, 0},
    SCase{{"p", "12345"}, EHostMode::Preview, 12345},
    SCase{{"l:0x2a"}, EHostMode::Preview, 42},
    SCase{{"c"}, EHostMode::Configure, 0},
    SCase{{"c", "88"}, EHostMode::Configure, 88},
    SCase{{"a"}, EHostMode::Password, 0},
    SCase{{"x"}, EHostMode::Invalid, 0},
    SCase{{"p"}, EHostMode::Invalid, 0},
    SCase{{"sa"}, EHostMode::Invalid, 0},
    // Usage errors.
    SCase{{"/x"}, EHostMode::Invalid, 0},
    SCase{{"/sx"}, EHostMode::Invalid, 0},
    SCase{{"/s:12"}, EHostMode::Invalid, 0},
    SCase{{"/p"}, EHostMode::Invalid, 0},
    SCase{{"/p", "window"}, EHostMode::Invalid, 0},
    SCase{{"/p", "0"}, EHostMode::Invalid, 0},
    SCase{{"-window-id"}, EHostMode::Invalid, 0},
    SCase{{"-window-id", "12abc"}, EHostMode::Invalid, 0},
    SCase{{"-visual"}, EHostMode::Invalid, 0},
    SCase{{"--frames", "12x"}, EHostMode::Invalid, 0},
    SCase{{"--frames"}, EHostMode::Invalid, 0},
    SCase{{"--folder"}, EHostMode::Invalid, 0},
    SCase{{"--archive", "ftp://host"}, EHostMode::Invalid, 0},
    SCase{{"-geometry", "big"}, EHostMode::Invalid, 0},
    SCase{{"extra"}, EHostMode::Invalid, 0},
    SCase{{"-"}, EHostMode::Invalid, 0},
    // The desktop's background and the idle watcher.
    SCase{{"--wallpaper=yes"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "5"}, EHostMode::IdleWatch, 0},
    SCase{{"--idle-watch=0.5"}, EHostMode::IdleWatch, 0},
    SCase{{"--idle-watch"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "0"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "-5"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "five"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "5m"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "1441"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "."}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "1e3"}, EHostMode::Invalid, 0},
    SCase{{"--idle-watch", "/s"}, EHostMode::Invalid, 0}));

TEST(CommandLineOptions, IdleMinutesBecomeSeconds)
{
    struct SIdle {
        const char* Minutes;
        int Seconds;
    };
    // Minutes times 60, kept as whole seconds: 2.25 gives 135, and 0.02 is 1.2 seconds, stored as
    // 1. Leading zeros do not make a number octal, so 007 is 420 seconds. 1440, a full day, is the
    // most allowed; the table above refuses 1441.
    for (const SIdle& c : {SIdle{"5", 300}, SIdle{"0.5", 30}, SIdle{"2.25", 135}, SIdle{"1440", 86400},
                           SIdle{"0.05", 3}, SIdle{"007", 420}, SIdle{"1.", 60}, SIdle{".5", 30},
                           SIdle{"0.02", 1}}) {
        const SCommandLine line = ParseCommandLine({"--idle-watch", c.Minutes, "--folder", "/srv/systems"});
        EXPECT_EQ(line.Mode, EHostMode::IdleWatch) << c.Minutes << ": " << line.Error;
        EXPECT_EQ(line.IdleSeconds, c.Seconds) << c.Minutes;
        // An empty optional is unequal to any string, so this also checks that the folder was
        // given at all.
        EXPECT_EQ(line.Overrides.Folder, "/srv/systems");
    }
    // Less than half a second is no idle time at all.
    EXPECT_EQ(ParseCommandLine({"--idle-watch", "0.008"}).Mode, EHostMode::Invalid);
    // The message names the option and what it needs.
    SCommandLine missing = ParseCommandLine({"--idle-watch"});
    EXPECT_NE(missing.Error.find("--idle-watch needs MINUTES"), std::string::npos) << missing.Error;
    // The message quotes the refused value, so that the user sees which word was taken for the
    // number.
    SCommandLine bad = ParseCommandLine({"--idle-watch", "soon"});
    EXPECT_NE(bad.Error.find("'soon'"), std::string::npos) << bad.Error;
}

TEST(CommandLineOptions, OverridesAreCollected)
{
    SCommandLine c = ParseCommandLine({"-root", "--folder", "/srv/systems", "--frames=250", "-fps", "-display", ":5",
                                        "-geometry", "640x480+10+10"});
    EXPECT_EQ(c.Mode, EHostMode::Root);
    // The next line dereferences the optional, so an empty one must stop the test here.
    ASSERT_TRUE(c.Overrides.Folder);
    EXPECT_EQ(*c.Overrides.Folder, "/srv/systems");
    EXPECT_EQ(c.Overrides.FramesPerSystem, 250);
    // An option that was not given leaves its override empty, which keeps it apart from one given
    // with some value.
    EXPECT_FALSE(c.Overrides.ArchiveServer);
    EXPECT_TRUE(c.ShowFps);
    EXPECT_EQ(c.Display, ":5");
    // The offset +10+10 is accepted behind the size; a geometry without a size, such as big, is
    // refused in the table above.
    EXPECT_EQ(c.Width, 640);
    EXPECT_EQ(c.Height, 480);

    // The later of folder and archive wins.
    c = ParseCommandLine({"--folder=/a", "--archive", "http://127.0.0.1:8080"});
    // Giving one source clears the other, so the two are never both set, whichever comes first.
    EXPECT_FALSE(c.Overrides.Folder);
    EXPECT_EQ(c.Overrides.ArchiveServer, "http://127.0.0.1:8080");
    c = ParseCommandLine({"--archive=host.example", "--folder", "/b"});
    EXPECT_EQ(c.Overrides.Folder, "/b");
    EXPECT_FALSE(c.Overrides.ArchiveServer);

    c = ParseCommandLine({"--frames", "-5"});
    // A value may begin with a dash here: -5 is taken as the number of --frames, not as another
    // option. --idle-watch refuses the same value.
    EXPECT_EQ(c.Overrides.FramesPerSystem, -5);
    c = ParseCommandLine({"--frames", "99999999999"});
    // The number does not fit a 32-bit int and is refused, not cut down to one that fits.
    EXPECT_EQ(c.Mode, EHostMode::Invalid);
}

TEST(CommandLineOptions, ChoiceSettingsForOneRun)
{
    SCommandLine c = ParseCommandLine({"/s", "--monitors", "span", "--order=shuffle", "--status", "hidden",
                                       "--battery=full"});
    EXPECT_EQ(c.Mode, EHostMode::FullScreen);
    // A choice is stored as its place in the list of words the usage text gives, counted from 0:
    // in each|span|different|main, span is 1 and main is 3.
    const std::array<std::optional<int>, ChoiceSettingCount> all = {1, 1, 1, 1};
    EXPECT_EQ(c.Overrides.Choices, all);
    c = ParseCommandLine({"--monitors=different", "--monitors", "main", "--order", "continue"});
    EXPECT_EQ(c.Overrides.Choices[0], 3);  // the last one given
    EXPECT_EQ(c.Overrides.Choices[1], 2);
    EXPECT_FALSE(c.Overrides.Choices[2]);

    // The words of a choice are matched by exact case, unlike the one-letter switches, so Span is
    // refused. A missing value and an empty one after the equals sign are errors too.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--monitors"}, {"--monitors", "Span"}, {"--order", "random"}, {"--status="},
          {"--battery", "quarter"}}) {
        c = ParseCommandLine(bad);
        EXPECT_EQ(c.Mode, EHostMode::Invalid) << bad[0];
        // Only the option's name is looked for: --status= is cut to --status. Without an equals
        // sign find returns npos, and substr then keeps the whole word.
        EXPECT_NE(c.Error.find(bad[0].substr(0, bad[0].find('='))), std::string::npos) << c.Error;
    }
    EXPECT_EQ(ParseCommandLine({"--order", "random"}).Error, "--order needs turn|shuffle|continue, not 'random'");
    EXPECT_NE(UsageText().find("--monitors each|span|different|main"), std::string::npos);
}

TEST(CommandLineOptions, UsageErrorsSayWhat)
{
    const SCommandLine c = ParseCommandLine({"-bogus"});
    EXPECT_EQ(c.Mode, EHostMode::Invalid);
    EXPECT_NE(c.Error.find("-bogus"), std::string::npos);
    EXPECT_NE(UsageText().find("usage: zelmora"), std::string::npos);
}

}  // namespace

namespace {

// Every zelmora command that the README gives, with its placeholders
// filled in: in backticks, in quotes (idle daemons' configurations), and as
// the first words of an indented line (cut where two blanks begin the
// explanation).
std::vector<std::string> ReadmeCommands()
{
    // If the README cannot be opened the text stays empty and no command is found, which the
    // caller notices by the count.
    std::ifstream file(std::string(ZELMORA_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    std::vector<std::string> commands;
    // In each pattern the first group is the command. In the third, a blank belongs to it only
    // when no second blank follows, so an indented "zelmora --wallpaper  explanation" yields
    // "zelmora --wallpaper".
    for (const std::regex& pattern : {std::regex("`(zelmora(?: [^`\n]*)?)`"), std::regex("'(zelmora [^'\n]*)'"),
                                      std::regex("\n {4}(zelmora(?: [^ \n](?:[^ \n]| (?! ))*)?)")}) {
        // The iterator refers to the pattern and to the text without copying them, so both must
        // outlive this loop.
        for (std::sregex_iterator it(readme.begin(), readme.end(), pattern), end; it != end; ++it)
            commands.push_back((*it)[1]);
    }
    return commands;
}

TEST(CommandLineOptions, EveryCommandOfTheReadmeIsUnderstood)
{
    const std::vector<std::pair<std::string, std::string>> placeholders = {
        {"MINUTES", "5"}, {"ID", "12345"}, {"DIR", "/tmp"}, {" &", ""}};
    const std::vector<std::string> commands = ReadmeCommands();
    // Without this, patterns that no longer match the README would leave the loop below with
    // nothing to check, and the test would pass.
    EXPECT_GT(commands.size(), 20u);
    int idleWatches = 0, wallpapers = 0;
    for (std::string command : commands) {
        if (command == "zelmora-idle" || command.rfind("zelmora-", 0) == 0) continue;  // the watcher's name
        // Each placeholder is replaced until none is left, so a value must not contain its own
        // placeholder, or the search would never end. The shell's trailing & is removed: "zelmora
        // --idle-watch MINUTES &" becomes "zelmora --idle-watch 5".
        for (const auto& [placeholder, value] : placeholders)
            for (std::size_t at; (at = command.find(placeholder)) != std::string::npos;)
                command.replace(at, placeholder.size(), value);
        // Words are split at white space alone, without the shell's quoting.
        std::istringstream words(command);
        std::vector<std::string> arguments;
        std::string word;
        // The program's name is read and dropped, as ParseCommandLine expects the arguments only.
        words >> word;  // zelmora
        while (words >> word) arguments.push_back(word);
        const SCommandLine c = ParseCommandLine(arguments);
        EXPECT_NE(c.Mode, EHostMode::Invalid) << "'" << command << "': " << c.Error;
        // The comparison adds 1 when it holds and 0 otherwise. The counts make sure that the
        // README still shows at least one command for each of these two modes.
        idleWatches += c.Mode == EHostMode::IdleWatch;
        wallpapers += c.Mode == EHostMode::Wallpaper;
    }
    EXPECT_GT(idleWatches, 0);
    EXPECT_GT(wallpapers, 0);
}

}  // namespace
