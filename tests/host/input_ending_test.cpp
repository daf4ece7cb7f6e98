// When input ends the full-screen saver (the rule every Linux host shares),
// how X events become input, and which host a run takes. Weston's headless
// back end has no input devices, so the seat's cases are the rule's.
#include <gtest/gtest.h>

#include "platform/posix/command_line.h"
#include "platform/x11/x11_input.h"
#include "saver/input_ending.h"

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace {

// Tables of cases drive host code that needs no display. ClassifyX11Input turns an XEvent into an
// SInputEvent or rejects it, and CInputEndingRule decides whether an SInputEvent ends the saver;
// the tests check the two apart, with SInputEvent as the form they share. The rule keeps the
// pointer's start between calls, so every case gets a fresh object and feeds it events in order.
// The last test sends arguments through ParseCommandLine into ChooseHost.
struct SRuleCase {
    const char* Name;
    std::optional<std::pair<int, int>> Start;  // what the host could ask for
    std::vector<SInputEvent> Before;           // events that must not end it
    SInputEvent Last;
    bool Ends;
};

TEST(InputEndingRule, EndsOnPressesAndRealMotionOnly)
{
    using E = EInputEvent;
    // The distance is the sum of the offsets on both axes, and more than 4 ends the saver: from
    // (100, 100), (102, 98) is 2 + 2 = 4 and passes, (103, 98) is 3 + 2 = 5 and ends it. It is
    // measured from the start, not from the last report: 104 to 96 is a step of 8, yet both lie 4
    // from 100. In the last case the axes differ by 4000000000, more than a 32-bit int holds, so
    // the subtraction needs a wider type.
    const SRuleCase cases[] = {
        {"a key", {{10, 10}}, {}, {E::Key}, true},
        {"a button", {{10, 10}}, {}, {E::Button}, true},
        {"the wheel", {{10, 10}}, {}, {E::Wheel}, true},
        {"a loss of focus", {{10, 10}}, {}, {E::FocusLost}, true},
        {"the close request", {{10, 10}}, {}, {E::CloseRequest}, true},
        {"motion of 4", {{100, 100}}, {}, {E::PointerMoved, 102, 98}, false},
        {"motion of 5", {{100, 100}}, {}, {E::PointerMoved, 103, 98}, true},
        {"motion of 5 on one axis", {{100, 100}}, {}, {E::PointerMoved, 100, 95}, true},
        {"small moves back and forth", {{100, 100}}, {{E::PointerMoved, 104, 100}, {E::PointerMoved, 96, 100}},
         {E::PointerMoved, 100, 104}, false},
        // Wayland: nothing known until the pointer enters a surface.
        {"the first report is the start", std::nullopt, {}, {E::PointerMoved, 700, 500}, false},
        {"motion from the first report", std::nullopt, {{E::PointerArrived, 700, 500}},
         {E::PointerMoved, 706, 500}, true},
        // XWayland: the position asked for at the start is stale until a
        // Wayland pointer enters the window, which may be far away.
        {"arrival far from the asked start", {{400, 300}}, {{E::PointerArrived, 20, 20}}, {E::PointerMoved, 22, 21},
         false},
        {"motion after an arrival", {{400, 300}}, {{E::PointerArrived, 20, 20}}, {E::PointerMoved, 26, 20}, true},
        {"positions far apart", {{-2000000000, -2000000000}}, {}, {E::PointerMoved, 2000000000, 2000000000}, true},
    };
    for (const SRuleCase& c : cases) {
        CInputEndingRule rule;
        // With no start set, the first pointer report becomes the start, so the call is left out
        // rather than given an invented position.
        if (c.Start) rule.SetPointerStart(c.Start->first, c.Start->second);
        // These calls also set the rule's state for Last: an arrival at (20, 20) replaces the
        // start (400, 300), so (26, 20) is then 6 away and ends it.
        for (const SInputEvent& e : c.Before) EXPECT_FALSE(rule.Ends(e)) << c.Name;
        EXPECT_EQ(rule.Ends(c.Last), c.Ends) << c.Name;
    }
}

// Motion counts logical pixels: on a monitor of scale 2 a move of 8 of its
// pixels is 4 logical ones.
TEST(InputEndingRule, MotionToleranceFollowsTheScale)
{
    // The limit in pixels is 4 times the scale, with the scale capped at 8: 1.5 allows 6, so 7
    // ends it; 0.5 allows 2, so 3 ends it; 100 counts as 8 and allows 32, so 33 ends it.
    const struct {
        double Scale;
        int Move;  // pixels along x
        bool Ends;
    } cases[] = {
        {1.0, 4, false}, {1.0, 5, true},  {2.0, 6, false},  {2.0, 8, false}, {2.0, 9, true},
        {1.5, 6, false}, {1.5, 7, true},  {0.5, 2, false},  {0.5, 3, true},  {100.0, 32, false},
        {100.0, 33, true},  // bounded to 8
    };
    for (const auto& c : cases) {
        CInputEndingRule rule;
        rule.SetScale(c.Scale);
        rule.SetPointerStart(500, 500);
        EXPECT_EQ(rule.Ends({EInputEvent::PointerMoved, 500 + c.Move, 500}), c.Ends) << c.Scale << " " << c.Move;
        // The key follows the motion whether or not that already ended the saver, so the rule must
        // still answer true after an earlier true, at every scale.
        EXPECT_TRUE(rule.Ends({EInputEvent::Key}));
    }
}

struct SX11Case {
    const char* Name;
    XEvent Event;
    // Empty when the classifier must return false for the event.
    std::optional<SInputEvent> Input;
};

// The type goes in first because it tells which member of the XEvent union applies; fill then sets
// just the fields a case depends on. The auto parameter lets each case pass a lambda of its own
// type.
XEvent Make(int type, auto fill)
{
    XEvent e{};
    e.type = type;
    fill(e);
    return e;
}

TEST(X11Input, PressesMotionAndRealLossesOfFocus)
{
    using E = EInputEvent;
    auto none = [](XEvent&) {};
    // The inner lambda runs after this call has returned, so it holds the number by value.
    auto button = [](unsigned b) { return [b](XEvent& e) { e.xbutton.button = b; }; };
    // In X11 the mode tells whether a grab caused the focus event, and the detail how the window
    // that gets the focus relates to this one. A case needs both, since either can rule a loss
    // out.
    auto focus = [](int mode, int detail) {
        return [mode, detail](XEvent& e) {
            e.xfocus.mode = mode;
            e.xfocus.detail = detail;
        };
    };
    // Buttons 4 to 7 are the wheel in X; the cases take both ends of that range and its neighbours
    // 3 and 8, which are plain buttons. Positions come from the root coordinates, not the window's
    // own. A FocusOut counts with NotifyNormal or NotifyWhileGrabbed, but not when a grab itself
    // starts or ends, nor when the focus goes to a child window.
    const SX11Case cases[] = {
        {"key press", Make(KeyPress, none), SInputEvent{E::Key}},
        {"key release", Make(KeyRelease, none), std::nullopt},
        {"button 1", Make(ButtonPress, button(1)), SInputEvent{E::Button}},
        {"button 3", Make(ButtonPress, button(3)), SInputEvent{E::Button}},
        {"wheel up", Make(ButtonPress, button(4)), SInputEvent{E::Wheel}},
        {"wheel right", Make(ButtonPress, button(7)), SInputEvent{E::Wheel}},
        {"button 8", Make(ButtonPress, button(8)), SInputEvent{E::Button}},
        {"button release", Make(ButtonRelease, button(1)), std::nullopt},
        {"motion", Make(MotionNotify, [](XEvent& e) { e.xmotion.x_root = 7, e.xmotion.y_root = 9; }),
         SInputEvent{E::PointerMoved, 7, 9}},
        {"enter", Make(EnterNotify, [](XEvent& e) { e.xcrossing.x_root = 30, e.xcrossing.y_root = 40; }),
         SInputEvent{E::PointerArrived, 30, 40}},
        // A locker that grabbed the keyboard and then moves the focus.
        {"focus taken under a grab", Make(FocusOut, focus(NotifyWhileGrabbed, NotifyNonlinear)),
         SInputEvent{E::FocusLost}},
        {"focus taken, no grab", Make(FocusOut, focus(NotifyNormal, NotifyNonlinear)),
         SInputEvent{E::FocusLost}},
        {"a grab's start", Make(FocusOut, focus(NotifyGrab, NotifyNonlinear)), std::nullopt},
        {"a grab's end", Make(FocusOut, focus(NotifyUngrab, NotifyNonlinear)), std::nullopt},
        {"into our child", Make(FocusOut, focus(NotifyNormal, NotifyInferior)), std::nullopt},
        {"focus in", Make(FocusIn, focus(NotifyNormal, NotifyNonlinear)), std::nullopt},
        {"expose", Make(Expose, none), std::nullopt},
    };
    for (const SX11Case& c : cases) {
        // No case expects CloseRequest, so a classifier that returns true without writing the kind
        // fails the comparison below.
        SInputEvent input{E::CloseRequest, -1, -1};
        const bool classified = ClassifyX11Input(c.Event, input);
        EXPECT_EQ(classified, c.Input.has_value()) << c.Name;
        // A mismatch is already reported above; going on would read an empty optional or an input
        // that was not filled in.
        if (!classified || !c.Input) continue;
        EXPECT_EQ(input.Kind, c.Input->Kind) << c.Name;
        EXPECT_EQ(input.X, c.Input->X) << c.Name;
        EXPECT_EQ(input.Y, c.Input->Y) << c.Name;
    }
}

TEST(HostChoice, WaylandWhenNamedOrAskedForAndTheModeIsOurs)
{
    struct SCase {
        const char* Name;
        std::vector<std::string> Arguments;
        // Null stands for no choice made, and a null WaylandDisplay for no Wayland session.
        const char* Host;
        const char* WaylandDisplay;
        EHostKind Expected;
    };
    // A mode bound to an X window comes first: the preview and -window-id give X11 even when
    // Wayland is asked for. Then a choice of x11 or wayland decides, the latter even without a
    // display name. An unknown choice such as "mir" counts as none, and a display name that is
    // neither null nor empty then means Wayland.
    const SCase cases[] = {
        {"full screen, Wayland session", {"/s"}, nullptr, "wayland-0", EHostKind::Wayland},
        {"window, Wayland session", {"-window"}, nullptr, "wayland-0", EHostKind::Wayland},
        {"no argument, Wayland session", {}, nullptr, "wayland-1", EHostKind::Wayland},
        {"X session", {"/s"}, nullptr, nullptr, EHostKind::X11},
        {"empty WAYLAND_DISPLAY", {"/s"}, nullptr, "", EHostKind::X11},
        {"asked for X11", {"/s"}, "x11", "wayland-0", EHostKind::X11},
        {"asked for Wayland", {"/s"}, "wayland", nullptr, EHostKind::Wayland},
        {"an unknown choice", {"/s"}, "mir", "wayland-0", EHostKind::Wayland},
        {"an X display given", {"/s", "-display", ":3"}, nullptr, "wayland-0", EHostKind::X11},
        {"preview in an X window", {"/p", "1234"}, "wayland", "wayland-0", EHostKind::X11},
        {"XScreenSaver's window", {"-root"}, nullptr, "wayland-0", EHostKind::X11},
        {"wallpaper, Wayland session", {"--wallpaper"}, nullptr, "wayland-0", EHostKind::Wayland},
        {"wallpaper, X session", {"--wallpaper"}, nullptr, nullptr, EHostKind::X11},
        {"a window by id", {"-window-id", "0x200"}, "wayland", "wayland-0", EHostKind::X11},
        {"wallpaper through XWayland", {"--wallpaper"}, "x11", "wayland-0", EHostKind::X11},
    };
    for (const SCase& c : cases) {
        // The real parser is used, so a change in how an option is spelled or read shows up here
        // as a wrong host.
        const SCommandLine commandLine = ParseCommandLine(c.Arguments);
        EXPECT_EQ(ChooseHost(commandLine, c.Host, c.WaylandDisplay), c.Expected) << c.Name;
    }
}

}  // namespace
