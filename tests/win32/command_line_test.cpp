// The screen saver's command line, as Windows and the Control Panel pass it.
#include <gtest/gtest.h>

#include "platform/win32/command_line_win32.h"

namespace {

// Checks how a command line string becomes a mode, a window number and per-run choices. Each table
// row passes its text to ParseScreenSaverCommandLine and compares the mode and window that come
// back. A separate test covers the choice overrides, which the table does not look at.
struct SCase {
    const char* Text;
    EScreenSaverMode Mode;
    std::uintptr_t Window;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SCase's namespace;
// failures then show the quoted text rather than raw bytes.
void PrintTo(const SCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class CommandLineTable : public testing::TestWithParam<SCase> {};

TEST_P(CommandLineTable, ModeAndWindow)
{
    const SScreenSaverCommandLine parsed = ParseScreenSaverCommandLine(GetParam().Text);
    EXPECT_EQ(parsed.Mode, GetParam().Mode);
    EXPECT_EQ(parsed.Window, GetParam().Window);
}

constexpr auto Full = EScreenSaverMode::FullScreen;
constexpr auto Preview = EScreenSaverMode::Preview;
constexpr auto Configure = EScreenSaverMode::Configure;
constexpr auto Password = EScreenSaverMode::Password;
constexpr auto Invalid = EScreenSaverMode::Invalid;

// Preview needs a whole, nonzero number: 0x1A gives 1 * 16 + 10 = 26, but 12x is Invalid.
// Configure tolerates a bad number and keeps window 0, and Password drops its number. An option
// with a missing or unknown value invalidates even a good /s.
INSTANTIATE_TEST_SUITE_P(Letters, CommandLineTable, testing::Values(
    SCase{"/s", Full, 0}, SCase{"/S", Full, 0}, SCase{"-s", Full, 0}, SCase{"s", Full, 0}, SCase{"  /s  ", Full, 0},
    SCase{"/p 1234", Preview, 1234}, SCase{"/P 1234", Preview, 1234}, SCase{"-l 99", Preview, 99},
    SCase{"/p:1234", Preview, 1234}, SCase{"/p 0x1A", Preview, 26}, SCase{"p   7", Preview, 7},
    SCase{"/p", Invalid, 0}, SCase{"/p 0", Invalid, 0}, SCase{"/p abc", Invalid, 0}, SCase{"/p 12x", Invalid, 0},
    SCase{"/p 99999999999999999999999", Invalid, 0},
    SCase{"", Configure, 0}, SCase{"   ", Configure, 0}, SCase{"/c", Configure, 0}, SCase{"/C", Configure, 0},
    SCase{"/c:5678", Configure, 5678}, SCase{"-c : 42", Configure, 42}, SCase{"/c 5678", Configure, 5678},
    SCase{"/c:zz", Configure, 0},
    SCase{"/a 123", Password, 0}, SCase{"/A", Password, 0},
    SCase{"/x", Invalid, 0}, SCase{"/", Invalid, 0}, SCase{"-", Invalid, 0}, SCase{"/1", Invalid, 0},
    // The choice settings' options, before or after the letter.
    SCase{"/s --monitors span", Full, 0}, SCase{"--order=shuffle /p 77", Preview, 77},
    SCase{"/p 77 --status hidden", Preview, 77}, SCase{"--battery full", Configure, 0},
    SCase{"/s --monitors", Invalid, 0}, SCase{"/s --monitors Span", Invalid, 0}, SCase{"/s --order=", Invalid, 0}));

TEST(CommandLineOptions, ChoiceSettingsForOneRun)
{
    const SScreenSaverCommandLine parsed =
        ParseScreenSaverCommandLine("/s  --monitors different --order=continue --status hidden --battery=full");
    EXPECT_EQ(parsed.Mode, Full);
    const std::array<std::optional<int>, ChoiceSettingCount> expected = {2, 2, 1, 1};
    EXPECT_EQ(parsed.Overrides.Choices, expected);
    // This tests whether the optional holds a value, so a stored 0 would fail here: an option not
    // given must stay empty.
    EXPECT_FALSE(ParseScreenSaverCommandLine("/s").Overrides.Choices[0]);
}

}  // namespace
