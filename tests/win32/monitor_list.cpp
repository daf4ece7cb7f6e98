// Prints the monitors as the Windows saver finds them, one a line as
// "WxH+X+Y", after the virtual screen ("virtual WxH+X+Y"); the several-monitor
// test waits until Wine reports the layout it set before starting the saver.
#include <windows.h>

#include <cstdio>

#include "platform/win32/monitors_win32.h"

int main()
{
    std::printf("virtual %dx%d+%d+%d\n", ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN),
                ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN));
    for (const SViewportRect& r : QueryMonitorRects())
        std::printf("%dx%d+%d+%d\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
    return 0;
}
