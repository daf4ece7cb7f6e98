// The full-screen saver's ending input.
#include "platform/win32/ending_input_win32.h"

#include <cstdlib>

bool CEndingInput::Ends(UINT message, WPARAM wParam, POINT pointer)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return true;
    case WM_POWERBROADCAST:
        // Only the system going to sleep; a change of power source or
        // battery level is answered and left alone.
        return wParam == PBT_APMSUSPEND;
    case WM_ACTIVATE:
        return LOWORD(wParam) == WA_INACTIVE;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        return wParam == FALSE;
    case WM_MOUSEMOVE:
        // Windows sends one when the window appears under the pointer: that
        // is where the pointer was when the saver started.
        if (!m_haveStart) {
            m_haveStart = true;
            m_start = pointer;
            return false;
        }
        return std::abs(pointer.x - m_start.x) + std::abs(pointer.y - m_start.y) > MotionTolerance;
    default:
        return false;
    }
}
