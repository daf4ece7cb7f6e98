// Something the host does at most once a period, on the millisecond clock of
// GetTickCount64: the full-screen saver's look at the display layout, which
// not every system announces.
#pragma once

#include <windows.h>

class CPeriodicCheck {
public:
    explicit CPeriodicCheck(ULONGLONG periodMilliseconds) : m_period(periodMilliseconds) {}

    // The period starts again at now.
    void Restart(ULONGLONG now) { m_last = now; }

    // True when a period has passed since the last true (or Restart); the
    // period then starts again at now, whatever the check finds.
    bool Due(ULONGLONG now)
    {
        if (now - m_last < m_period) return false;
        m_last = now;
        return true;
    }

private:
    ULONGLONG m_period;
    ULONGLONG m_last = 0;
};
