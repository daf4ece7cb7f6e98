// The Wayland host's arithmetic and mappings, without a compositor: the
// surface and buffer sizes for each scale and configure, and what each seat
// event (touch included) does to the full-screen saver.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_buffer_size.h"
#include "platform/wayland/wayland_input.h"

#include <vector>

namespace {

// One row: the input to WaylandSurfaceSize and the result it must give. Width and Height are in
// surface units, BufferWidth and BufferHeight in pixels. In the table a fractional scale goes with
// Viewport true and BufferScale 1; without one the integer scale is the buffer scale, at least 1.
struct SSizeCase {
    const char* Name;
    SWaylandSizeInput In;
    int Width, Height, BufferWidth, BufferHeight, BufferScale;
    bool Viewport;
};

// scale120 counts in 120ths, so 180 is 1.5. When it is not 0 it wins over integerScale. The mode,
// current and fallback sizes keep their defaults.
SWaylandSizeInput Configured(int width, int height, int integerScale, int scale120)
{
    SWaylandSizeInput in;
    in.ConfiguredWidth = width;
    in.ConfiguredHeight = height;
    in.IntegerScale = integerScale;
    in.Scale120 = scale120;
    return in;
}

// A configure of 0 x 0: the size is ours, from the output's mode.
SWaylandSizeInput FromMode(int modeWidth, int modeHeight, int integerScale, int scale120)
{
    SWaylandSizeInput in = Configured(0, 0, integerScale, scale120);
    in.ModeWidth = modeWidth;
    in.ModeHeight = modeHeight;
    return in;
}

TEST(WaylandBufferSize, FollowsTheScaleAndNeverFallsShortOfTheOutput)
{
    // The size already applied, 500 x 400, must win over the mode when the configure leaves the
    // size open.
    SWaylandSizeInput kept = Configured(0, 0, 1, 0);
    kept.CurrentWidth = 500;
    kept.CurrentHeight = 400;
    kept.ModeWidth = 1920;
    kept.ModeHeight = 1080;
    // With neither a current size nor a mode the fallback decides: 320 x 240 at scale 2 needs a
    // buffer of 640 x 480.
    SWaylandSizeInput window = Configured(0, 0, 2, 0);
    window.FallbackWidth = 320;
    window.FallbackHeight = 240;
    // A size taken from the mode is rounded up to surface units, then the buffer is rounded half
    // up. At 125 %, 1366 / 1.25 = 1092.8 becomes 1093, and 1093 x 1.25 = 1366.25 becomes 1366.
    // Rounded down, 1092 would give 1365, one pixel short of the output. The bounded rows hold the
    // fractional scale between 0.5 and 8.
    const SSizeCase cases[] = {
        {"scale 1", Configured(640, 480, 1, 0), 640, 480, 640, 480, 1, false},
        {"integer scale 2", Configured(640, 480, 2, 0), 640, 480, 1280, 960, 2, false},
        {"150 %", Configured(1280, 720, 2, 180), 1280, 720, 1920, 1080, 1, true},
        {"125 %", Configured(1536, 864, 2, 150), 1536, 864, 1920, 1080, 1, true},
        {"175 %, rounded half up", Configured(1097, 617, 2, 210), 1097, 617, 1920, 1080, 1, true},
        {"0 x 0 at 1", FromMode(1920, 1080, 1, 0), 1920, 1080, 1920, 1080, 1, false},
        {"0 x 0 at 2, odd mode", FromMode(1367, 769, 2, 0), 684, 385, 1368, 770, 2, false},
        {"0 x 0 at 150 %", FromMode(1920, 1080, 2, 180), 1280, 720, 1920, 1080, 1, true},
        {"0 x 0 at 125 %, uneven", FromMode(1366, 768, 2, 150), 1093, 615, 1366, 769, 1, true},
        {"0 x 0 at 175 %, 4K", FromMode(3840, 2160, 2, 210), 2195, 1235, 3841, 2161, 1, true},
        {"0 x 0 keeps the size applied", kept, 500, 400, 500, 400, 1, false},
        {"0 x 0 without an output: a window's own size", window, 320, 240, 640, 480, 2, false},
        {"a scale of 0 from the compositor", Configured(640, 480, 0, 0), 640, 480, 640, 480, 1, false},
        {"a huge fractional scale is bounded", Configured(100, 100, 1, 1000000), 100, 100, 800, 800, 1, true},
        {"a tiny fractional scale is bounded", Configured(100, 100, 1, 1), 100, 100, 50, 50, 1, true},
        {"a huge configure is bounded", Configured(1000000, 1000000, 8, 0), 16384, 16384, 16384, 16384, 8, false},
    };
    for (const SSizeCase& c : cases) {
        const SWaylandSize size = WaylandSurfaceSize(c.In);
        EXPECT_EQ(size.Width, c.Width) << c.Name;
        EXPECT_EQ(size.Height, c.Height) << c.Name;
        EXPECT_EQ(size.BufferWidth, c.BufferWidth) << c.Name;
        EXPECT_EQ(size.BufferHeight, c.BufferHeight) << c.Name;
        EXPECT_EQ(size.BufferScale, c.BufferScale) << c.Name;
        EXPECT_EQ(size.Viewport, c.Viewport) << c.Name;
        // Holds for sizes taken from the mode. The row that keeps 500 x 400 is smaller than its
        // mode on purpose, so a current size leaves the check out.
        if (c.In.ConfiguredWidth == 0 && c.In.CurrentWidth == 0 && c.In.ModeWidth > 0) {
            EXPECT_GE(size.BufferWidth, c.In.ModeWidth) << c.Name;
            EXPECT_GE(size.BufferHeight, c.In.ModeHeight) << c.Name;
        }
    }
}

struct SInputCase {
    const char* Name;
    std::vector<SWaylandInput> Events;  // in order, into one run's ending rule
    bool Ends;
};

TEST(WaylandInput, TouchAndPressesEndFullScreenReleasesAndSmallMovesDoNot)
{
    using W = EWaylandInput;
    // The distance is the sum over both axes: from (300, 200) to (302, 198) is 2 + 2 = 4, to (303,
    // 198) is 3 + 2 = 5. Across outputs, 639 to 700 is 61 and ends it, 639 to 641 is 2 and does
    // not.
    const SInputCase cases[] = {
        {"a finger down", {{W::TouchDown}}, true},
        {"a touch moving (after a down elsewhere)", {{W::TouchMotion}}, false},
        {"a touch lifted", {{W::TouchUp}}, false},
        {"a touch sequence cancelled", {{W::TouchCancel}}, false},
        {"a key pressed", {{W::KeyPress}}, true},
        {"the starting key released", {{W::KeyRelease}}, false},
        {"a button pressed", {{W::ButtonPress}}, true},
        {"a button released", {{W::ButtonRelease}}, false},
        {"the wheel", {{W::Axis}}, true},
        {"the compositor closes it", {{W::Close}}, true},
        {"the pointer found under the new surface", {{W::PointerEnter, 300, 200}}, false},
        {"4 pixels from where it was found", {{W::PointerEnter, 300, 200}, {W::PointerMotion, 302, 198}}, false},
        {"5 pixels from where it was found", {{W::PointerEnter, 300, 200}, {W::PointerMotion, 303, 198}}, true},
        // Onto the next output's surface: a move from the start, not a new start.
        {"across to another output, far", {{W::PointerEnter, 639, 200}, {W::PointerEnter, 700, 200}}, true},
        {"across to another output, near", {{W::PointerEnter, 639, 200}, {W::PointerEnter, 641, 200}}, false},
    };
    for (const SInputCase& c : cases) {
        // A new rule for each row, so that no pointer start is carried over from the row before.
        CInputEndingRule rule;
        bool ended = false;
        for (const SWaylandInput& input : c.Events) {
            // HasPointerStart is asked again before each event: the first PointerEnter sets the
            // start, and a second one must then count as a move. An empty result is an event that
            // cannot end the saver.
            const std::optional<SInputEvent> event = ClassifyWaylandInput(input, rule.HasPointerStart());
            if (event && rule.Ends(*event)) ended = true;
        }
        EXPECT_EQ(ended, c.Ends) << c.Name;
    }
}

}  // namespace
