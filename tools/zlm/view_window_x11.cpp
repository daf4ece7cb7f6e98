// zlm view's window on Linux: an X11 window with the saver's OpenGL context
// (CX11SaverWindow), inotify on the file's folder, and SIGTERM, SIGINT and
// SIGHUP as the request to end, all waited for with one poll.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Our headers come before Xlib's, whose macros would rewrite them.
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/x11_window_context.h"
#include "platform/posix/ending_signals.h"
#include "platform/x11/desktop_scale_x11.h"
#include "platform/x11/x11_saver_window.h"
#include "saver/display_scale.h"
#include "tools/zlm/view_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Xlib's default error handler prints the error and exits the process. With this one installed, a
// failed request is passed over and the view goes on.
int OnXError(Display*, XErrorEvent*) { return 0; }

// Watches one file through its folder, so that a file replaced by a rename
// counts as saved as much as one written in place: a file closed after
// writing, or moved into the folder, under the file's name.
class CFileWatch {
public:
    ~CFileWatch()
    {
        // Closing the inotify descriptor also removes its watch on the folder.
        if (m_fd >= 0) close(m_fd);
    }

    bool Start(const std::string& path)
    {
        const std::size_t slash = path.find_last_of('/');
        // "systems/a.zlm" gives the folder "systems" and the name "a.zlm"; "a.zlm" gives ".";
        // "/a.zlm" gives "/", where cutting at the slash would leave an empty folder.
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        m_name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Saved reads until nothing is left, so the descriptor must not block.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(m_fd);
            // Back to -1, which makes Saved return false at once and poll skip the entry in Pump.
            m_fd = -1;
        }
        return m_fd >= 0;
    }

    int Descriptor() const { return m_fd; }

    // Reads every pending event; true when one of them saved the file.
    bool Saved()
    {
        if (m_fd < 0) return false;
        bool saved = false;
        // Records are read in place, hence the alignment. Each slot has room for a header and the
        // longest name with its terminator, so at least 16 events fit in one read.
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            // An empty queue makes the non-blocking read return -1, which is the normal way out of
            // the loop.
            if (n <= 0) break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // A name is present only when len is above zero. It is null-terminated, so it
                // compares as a C string, and case matters.
                if (event->len > 0 && m_name == event->name) saved = true;
                // len counts the padding after the name too, so this lands exactly on the next
                // record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return saved;
    }

private:
    int m_fd = -1;
    std::string m_name;
};

// Owns the display connection and the X window; m_x11 works on both for the context, the size and
// the scale, and its Width and Height hold the last size known.
class CX11ViewWindow final : public CViewWindow {
public:
    ~CX11ViewWindow() override;

    bool Open(const std::string& title, int width, int height, std::string& error) override;
    bool HasContext() const override { return m_x11.Context != nullptr; }
    std::string ContextError() const override { return m_x11.ContextError; }
    bool Watch(const std::string& path) override { return m_watch.Start(path); }
    void Pump(int timeoutMilliseconds, CViewEvents& events) override;

    SViewportRect GetClientRect() override { return m_x11.GetClientRect(); }
    double GetScaleAt(const SViewportRect& rect) override { return m_x11.GetScaleAt(rect); }
    void CreateRenderingContext() override { m_x11.CreateRenderingContext(); }
    void DeleteRenderingContext() override { m_x11.DeleteRenderingContext(); }
    void SwapBuffers() override { m_x11.SwapBuffers(); }

private:
    void Handle(XEvent& event, CViewEvents& events);

    Display* m_display = nullptr;
    CX11SaverWindow m_x11;
    Atom m_deleteWindow = 0;
    CFileWatch m_watch;
};

CX11ViewWindow::~CX11ViewWindow()
{
    // Without a display Open got no further, so there is nothing to release. When Open fails
    // later, the connection is closed here.
    if (!m_display) return;
    if (m_x11.Target) XDestroyWindow(m_display, m_x11.Target);
    XCloseDisplay(m_display);
}

bool CX11ViewWindow::Open(const std::string& title, int width, int height, std::string& error)
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        error = std::string("cannot open the display ") + XDisplayName(nullptr);
        return false;
    }
    XSetErrorHandler(OnXError);
    m_x11.XDisplay = m_display;
    // The desktop's scale (Xft.dpi), as the saver takes it.
    CDisplayScales scales(std::getenv("ZELMORA_SCALE"),
                          [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    m_x11.Scale = scales.For(QueryDesktopScale(m_display));
    m_x11.VisualId = CX11GlContext::ChooseX11VisualId(m_display, error);
    if (m_x11.VisualId == 0) return false;
    XVisualInfo pattern{};
    // The context's code picks only a visual's id; creating the window also takes its depth,
    // screen and Visual pointer, which this lookup supplies.
    pattern.visualid = m_x11.VisualId;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(m_display, VisualIDMask, &pattern, &count);
    if (!info || count < 1) {
        error = "the OpenGL visual is not known to the X server";
        return false;
    }
    XSetWindowAttributes attributes{};
    const Window root = RootWindow(m_display, info->screen);
    // A window whose visual differs from the root's cannot inherit the root's colormap, so it gets
    // one made for its own visual.
    attributes.colormap = XCreateColormap(m_display, root, info->visual, AllocNone);
    attributes.background_pixel = BlackPixel(m_display, info->screen);
    // These masks bring the events that Handle switches on, except ClientMessage, which arrives
    // without being selected.
    attributes.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask;
    m_x11.Target = XCreateWindow(m_display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 info->depth, InputOutput, info->visual, CWColormap | CWBackPixel | CWEventMask,
                                 &attributes);
    XFree(info);
    // Handle compares against this size, so a window manager that grants another one causes an
    // OnResized.
    m_x11.Width = width;
    m_x11.Height = height;
    XClassHint hint{const_cast<char*>("zlm-view"), const_cast<char*>("Zlm")};
    XSetClassHint(m_display, m_x11.Target, &hint);
    m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    // Asks the window manager to send a ClientMessage on closing; otherwise it would typically cut
    // the connection, and Xlib would end the process.
    XSetWMProtocols(m_display, m_x11.Target, &m_deleteWindow, 1);
    XStoreName(m_display, m_x11.Target, title.c_str());
    XMapWindow(m_display, m_x11.Target);
    TuneAllocatorForRendering();
    return true;
}

// The view's key for an X11 key; false for the keys it does not use.
bool KeyOf(KeySym key, EViewKey& out)
{
    switch (key) {
    case XK_q:
    case XK_Q:
    case XK_Escape:
        out = EViewKey::Quit;
        return true;
    case XK_space:
        out = EViewKey::Pause;
        return true;
    case XK_Right:
    case XK_KP_Right:
        out = EViewKey::Step;
        return true;
    case XK_r:
    case XK_R:
        out = EViewKey::Restart;
        return true;
    default:
        return false;
    }
}

void CX11ViewWindow::Handle(XEvent& event, CViewEvents& events)
{
    switch (event.type) {
    case KeyPress: {
        EViewKey key;
        // Index 0 is the key's symbol without modifiers, so Shift+R still arrives as XK_r.
        if (KeyOf(XLookupKeysym(&event.xkey, 0), key)) events.OnKey(key);
        break;
    }
    case ConfigureNotify:
        // ConfigureNotify also comes for moves and restacking. An 800 x 600 window that is only
        // moved keeps its size and reports nothing.
        if (event.xconfigure.width != m_x11.Width || event.xconfigure.height != m_x11.Height) {
            m_x11.Width = event.xconfigure.width;
            m_x11.Height = event.xconfigure.height;
            events.OnResized();
        }
        break;
    case Expose:
        // count tells how many Expose events still follow: of three with counts 2, 1 and 0, only
        // the last asks for a redraw.
        if (event.xexpose.count == 0) events.OnExposed();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == m_x11.Target) {
            // The window is already gone, so the destructor must not destroy it again.
            m_x11.Target = 0;
            events.OnEnding();
        }
        break;
    case ClientMessage:
        // The first data item holds the protocol's atom, here the window manager's request to
        // close.
        if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow) events.OnEnding();
        break;
    default:
        break;
    }
}

void CX11ViewWindow::Pump(int timeoutMilliseconds, CViewEvents& events)
{
    bool handled = false;
    // Round 0 takes what is already waiting and returns if there was any; otherwise it polls, and
    // round 1 takes what arrived. After a timeout round 1 finds nothing and returns.
    for (int round = 0; round < 2; ++round) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            Handle(event, events);
            handled = true;
        }
        if (m_watch.Saved()) {
            events.OnSaved();
            handled = true;
        }
        if (EndingSignalArrived()) {
            events.OnEnding();
            return;
        }
        // Drawing may have read events into Xlib's queue, where poll cannot
        // see them.
        if (handled || round == 1 || XEventsQueued(m_display, QueuedAfterFlush) > 0) return;
        // revents starts at 0, so the test after poll also holds when a signal interrupts it and
        // nothing is filled in.
        pollfd fds[3] = {{ConnectionNumber(m_display), POLLIN, 0},
                         {m_watch.Descriptor(), POLLIN, 0},
                         {EndingSignalDescriptor(), POLLIN, 0}};
        poll(fds, 3, timeoutMilliseconds);  // negative descriptors are skipped
        // Emptied so that the next poll does not wake again for the same signal; round 1 then asks
        // EndingSignalArrived.
        if (fds[2].revents & POLLIN) DrainEndingSignals();
    }
}

}  // namespace

std::unique_ptr<CViewWindow> CreateViewWindow()
{
    InstallEndingSignalHandlers();
    return std::make_unique<CX11ViewWindow>();
}

GlyphRasteriser MakeViewGlyphRasteriser() { return MakeSystemGlyphRasteriser(); }

std::string ViewFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // "systems/a.zlm" gives "a.zlm", a path without a slash is returned whole, and one that ends
    // in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
