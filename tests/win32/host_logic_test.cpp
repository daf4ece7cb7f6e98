// The Windows host's decisions that Wine cannot show on a real desktop:
// which input and power events end the full-screen saver, and which pixel
// formats can serve it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/ending_input_win32.h"
#include "platform/win32/power_notifications_win32.h"
#include "saver/frame_driver.h"
#include "platform/win32/periodic_check_win32.h"
#include "platform/win32/wgl_context_win32.h"

namespace {

// One message as a window procedure would receive it, and whether it ends the saver. The pointer
// position is not part of a row, because the test passes the same point with each of them.
struct SInputCase {
    const char* Name;
    UINT Message;
    WPARAM WParam;
    bool Ends;
};

TEST(EndingInput, MessagesThatEndTheSaver)
{
    // The rows sharing a message differ in wParam, so an answer by message number alone would
    // fail: of the four WM_POWERBROADCAST rows just the suspend ends the saver, and WM_ACTIVATE
    // ends it with WA_INACTIVE but not with WA_ACTIVE. The wheel rows carry one notch,
    // WHEEL_DELTA, in the high word of wParam, where Windows puts the rotation.
    const SInputCase cases[] = {
        {"key", WM_KEYDOWN, 'A', true},
        {"system key", WM_SYSKEYDOWN, VK_MENU, true},
        {"key release", WM_KEYUP, 'A', false},
        {"left button", WM_LBUTTONDOWN, 0, true},
        {"right button", WM_RBUTTONDOWN, 0, true},
        {"middle button", WM_MBUTTONDOWN, 0, true},
        {"extra button", WM_XBUTTONDOWN, 0, true},
        {"button release", WM_LBUTTONUP, 0, false},
        {"wheel", WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, true},
        {"horizontal wheel", WM_MOUSEHWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, true},
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, true},
        {"charger plugged in", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, false},
        {"power setting (battery level)", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, false},
        {"resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, false},
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, true},
        {"activated", WM_ACTIVATE, WA_ACTIVE, false},
        {"another program active", WM_ACTIVATEAPP, FALSE, true},
        {"caption inactive", WM_NCACTIVATE, FALSE, true},
        {"timer", WM_TIMER, 1, false},
        {"display change", WM_DISPLAYCHANGE, 32, false},
    };
    for (const SInputCase& c : cases) {
        // A new object for each row, since CEndingInput keeps state from one message to the next
        // and a row must not depend on those before it.
        CEndingInput input;
        EXPECT_EQ(input.Ends(c.Message, c.WParam, POINT{10, 10}), c.Ends) << c.Name;
    }
}

TEST(EndingInput, MotionCountsFromTheFirstMouseMessage)
{
    // One object for all four calls: the start set by the first is what the others are measured
    // from. The negative x is a pointer on a monitor left of the primary one.
    CEndingInput input;
    // The first message, wherever the pointer is, only sets the start.
    EXPECT_FALSE(input.Ends(WM_MOUSEMOVE, 0, POINT{-1900, 500}));
    // The distance is the sum over both axes: 2 across and 2 down make 4, which is still
    // tolerated.
    EXPECT_FALSE(input.Ends(WM_MOUSEMOVE, 0, POINT{-1898, 502}));  // 4 pixels
    // Measured from the start this is 0 + 4 = 4. Measured from the previous message it would be 2
    // + 6 = 8 and end the saver, so small motions must not move the start.
    EXPECT_FALSE(input.Ends(WM_MOUSEMOVE, 0, POINT{-1900, 496}));  // 4 pixels the other way
    // 3 + 2 = 5 ends it, although the straight-line distance, about 3.6, is shorter than the 4
    // tolerated just before.
    EXPECT_TRUE(input.Ends(WM_MOUSEMOVE, 0, POINT{-1897, 502}));   // 5 pixels
}

// Starts from the format the host asks for, so that the fields not given here keep values that
// serve and a refusal comes from the four that are given.
PIXELFORMATDESCRIPTOR Format(DWORD flags, BYTE type, BYTE colour, BYTE depth)
{
    PIXELFORMATDESCRIPTOR f = RequestedPixelFormat();
    f.dwFlags = flags;
    f.iPixelType = type;
    f.cColorBits = colour;
    f.cDepthBits = depth;
    return f;
}

TEST(PixelFormat, OnlyAWindowFormatWithOpenGlDoubleBufferingAndDepthServes)
{
    // The three flags a format must have together. Each of the rows about flags below lacks one of
    // them.
    const DWORD good = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    struct SCase {
        const char* Name;
        PIXELFORMATDESCRIPTOR Format;
        bool Serves;
    };
    // The second row shows that more bits than requested and an additional flag do no harm. The
    // colour-index row also has just 8 colour bits, so the last row tests the colour depth by
    // itself, with an RGBA format.
    const SCase cases[] = {
        {"what is asked for", RequestedPixelFormat(), true},
        {"32 colour and depth bits", Format(good | PFD_SWAP_EXCHANGE, PFD_TYPE_RGBA, 32, 32), true},
        {"a bitmap format", Format(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 24, 24),
         false},
        {"no OpenGL", Format(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 24, 24), false},
        {"single-buffered", Format(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL, PFD_TYPE_RGBA, 24, 24), false},
        {"colour index", Format(good, PFD_TYPE_COLORINDEX, 8, 24), false},
        {"no depth buffer", Format(good, PFD_TYPE_RGBA, 24, 0), false},
        {"8 colour bits", Format(good, PFD_TYPE_RGBA, 8, 24), false},
    };
    // PixelFormatProblem answers with a text, and an empty one means the format serves.
    for (const SCase& c : cases) EXPECT_EQ(PixelFormatProblem(c.Format).empty(), c.Serves) << c.Name;
    const PIXELFORMATDESCRIPTOR asked = RequestedPixelFormat();
    // Masked before comparing, so the request may carry other flags as well.
    EXPECT_EQ(asked.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              static_cast<DWORD>(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER));
}

// The full-screen host looks at the display layout once a second on its
// ticks, not on every tick once the first second has passed.
TEST(PeriodicCheck, DueOncePerPeriodOfTicks)
{
    CPeriodicCheck check(1000);
    check.Restart(5000);
    struct SCase {
        ULONGLONG Now;
        bool Due;
    };
    // The period runs from the last tick that was due: 6000 is due, 6999 is 999 later and is not,
    // 7000 is. The gap from 7000 to 9500 is two and a half periods and still gives one due tick,
    // as 9515 shows; missed periods are not made up.
    const SCase ticks[] = {
        {5015, false}, {5990, false}, {6000, true}, {6015, false}, {6030, false},
        {6999, false}, {7000, true},  {7015, false}, {9500, true}, {9515, false},
    };
    for (const SCase& t : ticks) EXPECT_EQ(check.Due(t.Now), t.Due) << "at " << t.Now;
    // A layout followed (a display change message) starts the period again.
    check.Restart(10000);
    // Without the restart this tick would be due, being 1000 after the one at 9500.
    EXPECT_FALSE(check.Due(10500));
    EXPECT_TRUE(check.Due(11000));
}

}  // namespace

namespace {

// A PBT_POWERSETTINGCHANGE notification of a DWORD setting.
struct SPowerSetting {
    // Windows declares Data as an array of one byte and lets the value run on from there.
    POWERBROADCAST_SETTING Header;
    DWORD Rest;  // room for the DWORD that starts in Header.Data
};

// The length is stated apart from the value, so a notification can claim to carry no data while
// the bytes are there.
SPowerSetting Setting(const GUID& guid, DWORD value, DWORD length = sizeof(DWORD))
{
    SPowerSetting s{};
    s.Header.PowerSetting = guid;
    s.Header.DataLength = length;
    std::memcpy(s.Header.Data, &value, sizeof value);
    return s;
}

TEST(PowerSettings, TheDisplayStateAndThePowerSourceReachThePacing)
{
    const GUID display = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
    const GUID source = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
    const GUID battery = {0xa7ad8041, 0xb45a, 0x4cae, {0x87, 0xa3, 0xee, 0xcb, 0xb4, 0x68, 0xa9, 0xe1}};  // percentage left
    struct SCase {
        const char* Name;
        SPowerSetting Setting;
        bool Ours;
        bool DisplayOn;
        bool OnBattery;
    };
    // The order of the rows matters: the last two columns are the state after all rows so far, not
    // what the row alone sets. The battery level is not ours and leaves the display on and the
    // battery in use, as the rows before it did. A UPS counts as not on battery. The last row
    // holds a 0, which would turn the display off if it were read, but its length of 0 makes it
    // refused and the display stays on.
    const SCase cases[] = {
        {"display off", Setting(display, 0), true, false, false},
        {"display on", Setting(display, 1), true, true, false},
        {"display off again", Setting(display, 0), true, false, false},
        {"display dimmed", Setting(display, 2), true, true, false},
        {"on battery", Setting(source, 1), true, true, true},
        {"battery level", Setting(battery, 40), false, true, true},
        {"a UPS", Setting(source, 2), true, true, false},
        {"on battery again", Setting(source, 1), true, true, true},
        {"on mains", Setting(source, 0), true, true, false},
        {"a display state without its value", Setting(display, 0, 0), false, true, false},
    };
    // FramePacing is a global, so the table starts from its defaults whatever ran before.
    FramePacing = {};
    for (const SCase& c : cases) {
        EXPECT_EQ(FollowPowerSetting(c.Setting.Header), c.Ours) << c.Name;
        EXPECT_EQ(FramePacing.DisplayOn(), c.DisplayOn) << c.Name;
        EXPECT_EQ(FramePacing.OnBattery(), c.OnBattery) << c.Name;
    }
    // On battery the plan alternates drawn and undrawn ticks.
    FollowPowerSetting(Setting(source, 1).Header);
    // The table ended on mains, hence the switch back to battery before the plan is asked. Each
    // NextTick call moves the plan on, so the order of these two lines is part of the test.
    EXPECT_TRUE(FramePacing.NextTick().Draw);
    EXPECT_FALSE(FramePacing.NextTick().Draw);
    // Leaves no battery state behind for a later test in this process.
    FramePacing = {};
}

}  // namespace
