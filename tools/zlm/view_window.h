// What zlm view needs from the platform: a window with an OpenGL context that
// the saver's window procedure draws into, its keys and size changes, the
// watch on the file's folder, and the request to end. Everything else (what
// a key does, loading and checking the file, when to tick, what to draw) is
// view_command.cpp's, the same on every system. On Linux an X11 window and
// inotify (view_window_x11.cpp); on Windows a WGL window and the folder's
// change notifications (view_window_win32.cpp).
//
// The header carries no X11 or Windows types.
#pragma once

#include <memory>
#include <string>

#include "render/glyph_set.h"
#include "saver/frame_driver.h"
#include "saver/saver_window.h"

// The keys of the view, whatever the platform calls them.
enum class EViewKey {
    Quit,     // q or Escape
    Pause,    // space: pause or resume
    Step,     // the right arrow: one tick while paused
    Restart,  // r
};

// What the window tells the view while it pumps its events.
class CViewEvents {
public:
    virtual ~CViewEvents() = default;
    virtual void OnKey(EViewKey key) = 0;
    // The client area has a new size (GetClientRect gives it).
    virtual void OnResized() = 0;
    // The window's picture was lost and must be drawn again.
    virtual void OnExposed() = 0;
    // The watched file was saved: written in place, or another file renamed
    // over it, or (where the platform cannot tell) perhaps so.
    virtual void OnSaved() = 0;
    // The window was closed, or the process was asked to end (a signal,
    // Ctrl+C in its console).
    virtual void OnEnding() = 0;
};

// The window, as the saver's window procedure sees it (CSaverWindow) and as
// the view drives it. The view paces the ticks itself: SetTimer only records
// the period the window procedure asks for.
class CViewWindow : public CSaverWindow {
public:
    // Opens a window titled title whose client area is width x height pixels.
    // False, with error, when there is no display to show it on.
    virtual bool Open(const std::string& title, int width, int height, std::string& error) = 0;

    // Whether CreateRenderingContext made a context, and why not.
    virtual bool HasContext() const = 0;
    virtual std::string ContextError() const = 0;

    // Watches the folder of path for saves of the file path names. False
    // when the folder cannot be watched (the view then reloads only on r).
    virtual bool Watch(const std::string& path) = 0;

    // Hands every pending event to events; when there is none, waits for the
    // first for up to timeoutMilliseconds (negative: as long as it takes).
    virtual void Pump(int timeoutMilliseconds, CViewEvents& events) = 0;

    void SetTimer(int milliseconds) override
    {
        TimerOn = true;
        TimerPeriod = milliseconds;
    }
    void KillTimer() override { TimerOn = false; }

    bool TimerOn = false;
    int TimerPeriod = TimerMilliseconds;
};

// The platform's window, not yet open.
std::unique_ptr<CViewWindow> CreateViewWindow();

// The glyphs the renderer's texts are drawn with on this platform.
GlyphRasteriser MakeViewGlyphRasteriser();

// The last component of a path, as the window's title shows it ("/" and, on
// Windows, "\" separate components).
std::string ViewFileName(const std::string& path);
