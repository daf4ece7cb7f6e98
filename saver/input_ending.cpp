// The full-screen saver's ending rule.
#include "saver/input_ending.h"

#include <cstdlib>

#include "render/pixel_size.h"

// Decides event by event whether the saver ends, measuring pointer motion from a stored start and
// not from the previous position, so a slow drift adds up until it passes the tolerance.
void CInputEndingRule::SetPointerStart(int x, int y)
{
    m_hasStart = true;
    m_startX = x;
    m_startY = y;
}

void CInputEndingRule::SetScale(double scale)
{
    // At scale 2 this is 4 * 2 = 8: a move of exactly 8 pixels goes on, 9 ends.
    m_tolerance = MotionTolerance * BoundedPixelScale(scale);
}

bool CInputEndingRule::Ends(const SInputEvent& event)
{
    switch (event.Kind) {
    case EInputEvent::Key:
    case EInputEvent::Button:
    case EInputEvent::Wheel:
    case EInputEvent::Touch:
    case EInputEvent::FocusLost:
    case EInputEvent::CloseRequest:
        return true;
    case EInputEvent::PointerArrived:
        // A later arrival replaces the start, so the jump to it is not measured as motion.
        SetPointerStart(event.X, event.Y);
        return false;
    case EInputEvent::PointerMoved: {
        if (!m_hasStart) {
            SetPointerStart(event.X, event.Y);
            return false;
        }
        // In 64 bits: positions far apart must not overflow.
        const long long dx = static_cast<long long>(event.X) - m_startX;
        const long long dy = static_cast<long long>(event.Y) - m_startY;
        return static_cast<double>(std::llabs(dx) + std::llabs(dy)) > m_tolerance;
    }
    }
    return false;
}
