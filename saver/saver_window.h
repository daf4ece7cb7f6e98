// What the saver needs from the window it draws into, whichever host
// provides it (an X11 window, a headless surface in tests).
#pragma once

#include <vector>

#include "render/scene_renderer.h"

// A drawing surface whose buffers the frame driver can swap.
class CBufferSurface {
public:
    virtual ~CBufferSurface() = default;
    // Shows the frame just drawn.
    virtual void SwapBuffers() = 0;
};

// The saver window as the window procedure sees it.
class CSaverWindow : public CBufferSurface {
public:
    // The client rectangle now.
    virtual SViewportRect GetClientRect() = 0;
    // The monitors that the window covers, in its client coordinates, when
    // each is to show the whole system (a full-screen window); empty for one
    // picture over the whole client area.
    virtual std::vector<SViewportRect> GetMonitorRects() { return {}; }
    // The scale (physical pixels per logical pixel, saver/display_scale.h)
    // of the monitor that shows the given part of the client area, or of
    // the one that shows most of it; 1 when the host knows none.
    virtual double GetScaleAt(const SViewportRect& /*rect*/) { return 1.0; }
    // Chooses a double-buffered RGBA format with a 24-bit depth buffer,
    // creates the OpenGL context and makes it current.
    virtual void CreateRenderingContext() = 0;
    // Releases and deletes the context.
    virtual void DeleteRenderingContext() = 0;
    // Starts or stops the periodic timer whose ticks the host hands to the
    // window procedure; ticks never overlap and never queue up.
    virtual void SetTimer(int milliseconds) = 0;
    virtual void KillTimer() = 0;
};
