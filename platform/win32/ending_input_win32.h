// Which input ends a full-screen saver: a key, a mouse button, the vertical
// or horizontal wheel, mouse motion beyond the tolerance, loss of
// activation, or the system going to sleep. Other power events (a charger
// plugged in, the battery level) do not.
#pragma once

#include <windows.h>

// Motion of the mouse, horizontal plus vertical pixels from where the first
// mouse message of the saver placed it, beyond which the saver ends.
inline constexpr int MotionTolerance = 4;

class CEndingInput {
public:
    // True when the message ends the saver. For WM_MOUSEMOVE, pointer is the
    // position in screen pixels; the first one sets the starting point.
    bool Ends(UINT message, WPARAM wParam, POINT pointer);

private:
    bool m_haveStart = false;
    POINT m_start{};
};
