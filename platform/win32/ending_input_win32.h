// Which Windows messages end a full-screen saver: the shared ending rule
// (a key, a mouse button, either wheel, motion beyond the tolerance, a loss
// of activation) applied to window messages, and the system going to sleep.
// Other power events (a charger plugged in, the battery level) do not.
#pragma once

#include <windows.h>

#include "saver/input_ending.h"

class CEndingInput {
public:
    // True when the message ends the saver. For WM_MOUSEMOVE, pointer is the
    // position in screen pixels; the first one sets the starting point.
    bool Ends(UINT message, WPARAM wParam, POINT pointer);
    // The scale of the monitor the pointer starts on: motion counts its
    // logical pixels.
    void SetScale(double scale) { m_rule.SetScale(scale); }

private:
    CInputEndingRule m_rule;
};
