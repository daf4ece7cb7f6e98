// The saver's window on X11, as the saver's window procedure sees it: an X
// window with an OpenGL context (GLX, or EGL where the server has none) and
// a timer that the host's event loop keeps. Used by zelmora and `zlm view`.
//
// Like the context's header, this one carries no X11 header, whose macros
// clash with names elsewhere: the display is Xlib's struct, the window its id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gl/x11_window_context.h"
#include "saver/frame_driver.h"
#include "saver/saver_window.h"

class CX11SaverWindow : public CSaverWindow {
public:
    struct _XDisplay* XDisplay = nullptr;  // Xlib's Display
    unsigned long Target = 0;              // the window we draw into
    unsigned long VisualId = 0;            // its visual
    int Width = 1, Height = 1;
    // Full screen and the root window: the monitors, in Target's coordinates
    // (the host keeps them up to date); empty for one picture.
    std::vector<SViewportRect> Monitors;
    // The desktop's scale (Xft.dpi / 96, or ZELMORA_SCALE), the same for
    // every monitor of the screen.
    double Scale = 1.0;
    std::unique_ptr<CX11GlContext> Context;
    std::string ContextError;  // why there is no context, when there is none
    bool TimerOn = false;
    int TimerPeriod = TimerMilliseconds;
    long long FramesDrawn = 0;  // buffer swaps so far

    SViewportRect GetClientRect() override { return {0, 0, Width, Height}; }
    std::vector<SViewportRect> GetMonitorRects() override { return Monitors; }
    double GetScaleAt(const SViewportRect&) override { return Scale; }
    // The context for Target, current, with no wait for the vertical blank:
    // the timer paces the frames.
    void CreateRenderingContext() override;
    void DeleteRenderingContext() override;
    void SetTimer(int milliseconds) override
    {
        TimerOn = true;
        TimerPeriod = milliseconds;
    }
    void KillTimer() override { TimerOn = false; }
    // With ZELMORA_CHECK_GL set (and not 0), every frame's OpenGL errors go
    // to standard error before the buffers swap (scripts/soak counts them).
    void SwapBuffers() override;

private:
    const bool m_checkGlErrors = GlErrorCheckRequested();
    static bool GlErrorCheckRequested();
};
