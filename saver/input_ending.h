// When input ends the full-screen saver, whichever window system reports it.
//
// A host turns its window system's events into SInputEvent and asks the rule.
// A key, a pointer button, the wheel or a touch going down ends the saver; so does
// pointer motion of more than MotionTolerance pixels (horizontal plus
// vertical) from where the pointer was when the saver started, a loss of the
// keyboard that no grab of ours makes up for, and the window system's request
// to close. Releases, and the pointer arriving on our surface, do not: the
// saver must not end on its own start (the key that launched it coming up,
// the pointer found under a surface that has just appeared).
#pragma once

// Pointer motion beyond this many logical pixels (|dx| + |dy|) ends the
// saver: on a monitor of scale 2 (saver/display_scale.h) beyond 8 of its
// pixels.
inline constexpr int MotionTolerance = 4;

enum class EInputEvent {
    Key,             // a key went down
    Button,          // a pointer button went down
    Wheel,           // the wheel (or another scroll axis) turned
    Touch,           // a finger touched the screen
    PointerArrived,  // the pointer was found at X, Y: a new start, not a move
    PointerMoved,    // the pointer is at X, Y
    FocusLost,       // the keyboard went elsewhere and nothing of ours holds it
    CloseRequest,    // the window system asks the saver to close
};

struct SInputEvent {
    EInputEvent Kind = EInputEvent::Key;
    int X = 0, Y = 0;  // PointerArrived, PointerMoved: in one space for the whole run
};

class CInputEndingRule {
public:
    // The pointer's position at the start, when the host can ask for it;
    // without it the first position reported is the start.
    void SetPointerStart(int x, int y);
    bool HasPointerStart() const { return m_hasStart; }
    // The scale of the monitor the pointer moves on (bounded to 0.5..8):
    // positions come in its pixels.
    void SetScale(double scale);

    // Whether the event ends the saver.
    bool Ends(const SInputEvent& event);

private:
    bool m_hasStart = false;
    int m_startX = 0, m_startY = 0;
    double m_tolerance = MotionTolerance;  // in the positions' pixels
};
