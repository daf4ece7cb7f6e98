// The full-screen saver's ending input on Windows.
#include "platform/win32/ending_input_win32.h"

bool CEndingInput::Ends(UINT message, WPARAM wParam, POINT pointer)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return m_rule.Ends({EInputEvent::Key});
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
        return m_rule.Ends({EInputEvent::Button});
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return m_rule.Ends({EInputEvent::Wheel});
    case WM_POWERBROADCAST:
        // Only the system going to sleep; a change of power source or
        // battery level is answered and left alone.
        return wParam == PBT_APMSUSPEND;
    case WM_ACTIVATE:
        return LOWORD(wParam) == WA_INACTIVE && m_rule.Ends({EInputEvent::FocusLost});
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        return wParam == FALSE && m_rule.Ends({EInputEvent::FocusLost});
    case WM_MOUSEMOVE:
        // Windows sends one when the window appears under the pointer: the
        // first position reported is where the pointer was at the start.
        return m_rule.Ends({EInputEvent::PointerMoved, pointer.x, pointer.y});
    default:
        return false;
    }
}
