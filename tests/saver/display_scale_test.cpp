// The scale each monitor is drawn at: ZELMORA_SCALE's text, what desktops
// report, and the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "saver/display_scale.h"
#include "saver/viewport_layout.h"

namespace {

TEST(DisplayScale, OverrideTextIsADecimalNumberFromHalfToEight)
{
    // Both bounds are inclusive: 0.5 and 8 are taken, 0.49 and 8.01 refused. The whole text has to
    // be the number, so "2x", " 2" and "2 " give nothing, not 2. An empty Scale stands for refused
    // text.
    const struct {
        const char* Text;
        std::optional<double> Scale;
    } cases[] = {
        {"1", 1.0},       {"1.5", 1.5},   {"2", 2.0},      {"0.5", 0.5},   {"8", 8.0},      {"1.25", 1.25},
        {"0.49", {}},     {"8.01", {}},   {"0", {}},       {"-2", {}},     {"", {}},        {"abc", {}},
        {"2x", {}},       {" 2", {}},     {"2 ", {}},      {"nan", {}},    {"inf", {}},     {"1e1", {}},
        {"1,5", {}},      {"150%", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseDisplayScale(c.Text), c.Scale);
    }
}

struct SChoiceCase {
    const char* Name;
    const char* Override;          // nullptr: ZELMORA_SCALE not set
    // Reported and Drawn are read by one index, so Drawn needs at least as many entries as
    // Reported.
    std::vector<double> Reported;  // what the desktop says, in turn
    std::vector<double> Drawn;     // the scale chosen for each
    // Counted over the whole case, not per value: four bad reports in a row still make one line,
    // while a bad override and a bad report make two.
    std::size_t Lines;             // lines said on standard error
};

TEST(DisplayScale, OverrideThenDesktopThenOneEachNonsenseSaidOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SChoiceCase cases[] = {
        {"the desktop's scale", nullptr, {1.0, 1.5, 2.0}, {1.0, 1.5, 2.0}, 0},
        {"the override wins", "1.5", {2.0, 1.0}, {1.5, 1.5}, 0},
        {"a bad override is ignored once", "huge", {2.0, 1.0}, {2.0, 1.0}, 1},
        {"an override out of range", "20", {1.0}, {1.0}, 1},
        {"nonsense from the desktop", nullptr, {0.0, 100.0, nan, 2.0, 0.1}, {1.0, 1.0, 1.0, 2.0, 1.0}, 1},
        {"nonsense and a bad override", "x", {-1.0}, {1.0}, 2},
        {"the override hides the desktop's nonsense", "2", {0.0}, {2.0}, 0},
    };
    for (const SChoiceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> said;
        // One object serves the whole case, because what it has already said must carry over from
        // one For call to the next. The lambda holds a reference to said, so said is declared
        // first and outlives it.
        CDisplayScales scales(c.Override, [&said](const std::string& line) { said.push_back(line); });
        for (std::size_t i = 0; i < c.Reported.size(); ++i) EXPECT_EQ(scales.For(c.Reported[i]), c.Drawn[i]) << i;
        EXPECT_EQ(said.size(), c.Lines);
        for (const std::string& line : said) {
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            // Searching backwards from position 0 can match only at the start, so this checks the
            // prefix.
            EXPECT_EQ(line.rfind("zelmora: ", 0), 0u) << line;
        }
    }
}

TEST(DisplayScale, EveryViewportTakesItsMonitorsScaleBounded)
{
    SViewportLayout layout = MakeViewportLayout({0, 0, 3000, 1000}, {{0, 0, 1000, 1000}, {1000, 0, 2000, 1000},
                                                                     {2000, 0, 3000, 1000}});
    // The left edge tells the three monitors apart. Here 100 is brought down to the bound of 8,
    // whereas CDisplayScales::For turns a reported 100 into 1; NaN becomes 1 in both.
    AssignViewportScales(layout, [](const SViewportRect& r) {
        return r.left == 0 ? 1.5 : r.left == 1000 ? 100.0 : std::numeric_limits<double>::quiet_NaN();
    });
    ASSERT_EQ(layout.Scales.size(), 3u);
    EXPECT_EQ(layout.ScaleOf(0), 1.5);
    EXPECT_EQ(layout.ScaleOf(1), 8.0);
    EXPECT_EQ(layout.ScaleOf(2), 1.0);
    EXPECT_EQ(layout.ScaleOf(3), 1.0);  // no such viewport
}

}  // namespace
