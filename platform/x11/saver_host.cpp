// The X11 host: windows, events, timer and signals.
#include "platform/x11/saver_host.h"

// Our headers come before Xlib's, whose macros (Status, None, Bool...) would
// otherwise rewrite them.
#include "platform/gl/allocator_tuning.h"
#include "platform/posix/ending_signals.h"
#include "platform/gl/x11_window_context.h"
#include "platform/x11/desktop_scale_x11.h"
#include "platform/x11/monitors_x11.h"
#include "platform/x11/view_watch_x11.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_raw_input.h"
#include "platform/x11/x11_saver_window.h"
#include "platform/x11/xwayland_check.h"
#include "saver/display_scale.h"
#include "saver/frame_driver.h"
#include "saver/input_ending.h"
#include "saver/saver_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// How often the free pages of the heap go back to the system at the least.
constexpr std::chrono::seconds HeapTrimPeriod{10};

// X errors (a window destroyed under us, a swap on a dead window) are
// expected while ending; they must not end the process on their own.
int g_LastXError = 0;
int OnXError(Display*, XErrorEvent* e)
{
    g_LastXError = e->error_code;
    return 0;
}
int OnXIOError(Display*)
{
    std::fputs("zelmora: the connection to the X server is gone\n", stderr);
    _exit(1);
}

class CHost {
public:
    explicit CHost(const SCommandLine& commandLine) : m_commandLine(commandLine) {}
    ~CHost();
    int Run();

private:
    bool OpenDisplay();
    bool SetUpWindow();
    Window CreateOwnWindow(Window parent, int x, int y, int width, int height, bool overrideRedirect);
    bool AdoptWindow(Window handed);
    Window RootTarget(bool askXScreenSaver, bool& fromXScreenSaver);
    void StartFullScreen();
    bool ClaimFullScreen(int screen);
    void FollowMonitors();
    void RefreshMonitors();
    void OnMonitorChange();
    void FollowDesktopScale();
    void ReadDesktopScale();
    void HandleEvent(XEvent& event);
    bool IsEndingInput(XEvent& event, bool mayAsk);
    void FollowSize(int width, int height);
    bool ShouldEnd();
    void Loop();

    static Bool MatchEndingEvent(Display*, XEvent* event, XPointer host);

    const SCommandLine& m_commandLine;
    Display* m_display = nullptr;
    CX11SaverWindow m_window;
    CX11ViewWatch m_view;     // visibility, the monitors' power, the power source
    Window m_ownWindow = 0;   // a window we created (destroyed at the end)
    Window m_watched = 0;     // the handed window whose size and life we follow
    Atom m_deleteWindow = 0;
    bool m_fullScreen = false;
    bool m_handed = false;
    CX11RawInput m_rawInput;
    bool m_xwayland = false;
    CInputEndingRule m_endingRule;
    CDisplayScales m_scales{std::getenv("ZELMORA_SCALE"),
                            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }};
    bool m_perMonitor = false;  // full screen or the root window: one viewport per monitor
    pid_t m_parent = 0;
    bool m_quit = false;
    bool m_otherSaverRaised = false;  // full screen: another saver of ours was running
    Cursor m_blankCursor = 0;
};

CHost::~CHost()
{
    if (!m_display) return;
    if (m_ownWindow) XDestroyWindow(m_display, m_ownWindow);
    if (m_blankCursor) XFreeCursor(m_display, m_blankCursor);
    XCloseDisplay(m_display);
}

bool CHost::OpenDisplay()
{
    const char* name = m_commandLine.Display.empty() ? nullptr : m_commandLine.Display.c_str();
    m_display = XOpenDisplay(name);
    if (!m_display) {
        std::fprintf(stderr, "zelmora: cannot open the display %s\n", XDisplayName(name));
        return false;
    }
    m_window.XDisplay = m_display;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    return true;
}

Window CHost::CreateOwnWindow(Window parent, int x, int y, int width, int height, bool overrideRedirect)
{
    std::string error;
    const unsigned long visualId = CX11GlContext::ChooseX11VisualId(m_display, error);
    if (visualId == 0) {
        std::fprintf(stderr, "zelmora: %s\n", error.c_str());
        return 0;
    }
    XVisualInfo pattern{};
    pattern.visualid = visualId;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(m_display, VisualIDMask, &pattern, &count);
    if (!info || count < 1) {
        std::fputs("zelmora: the OpenGL visual is not known to the X server\n", stderr);
        return 0;
    }
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(m_display, RootWindow(m_display, info->screen), info->visual, AllocNone);
    attributes.background_pixel = BlackPixel(m_display, info->screen);
    attributes.border_pixel = 0;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const Window window = XCreateWindow(m_display, parent, x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, info->depth, InputOutput, info->visual,
                                        CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask,
                                        &attributes);
    m_window.VisualId = visualId;
    XFree(info);
    return window;
}

Window CHost::RootTarget(bool askXScreenSaver, bool& fromXScreenSaver)
{
    // XScreenSaver names its window; otherwise a virtual root, else the root.
    fromXScreenSaver = false;
    if (const char* text = askXScreenSaver ? std::getenv("XSCREENSAVER_WINDOW") : nullptr) {
        unsigned long id = 0;
        fromXScreenSaver = ParseWindowId(text, id);
        if (fromXScreenSaver) return static_cast<Window>(id);
    }
    const Window root = DefaultRootWindow(m_display);
    const Atom vroot = XInternAtom(m_display, "__SWM_VROOT", False);
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = root;
    if (XQueryTree(m_display, root, &rootReturn, &parentReturn, &children, &count)) {
        for (unsigned i = 0; i < count && found == root; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                   &after, &data) == Success &&
                type == XA_WINDOW && format == 32 && items == 1 && data)
                found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    return found;
}

bool CHost::AdoptWindow(Window handed)
{
    g_LastXError = 0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, handed, &attributes) || g_LastXError != 0) {
        std::fprintf(stderr, "zelmora: there is no window 0x%lx\n", static_cast<unsigned long>(handed));
        return false;
    }
    m_handed = true;
    m_watched = handed;
    // Only events that any number of clients may select on a window.
    XSelectInput(m_display, handed, StructureNotifyMask | ExposureMask);
    m_window.Width = attributes.width;
    m_window.Height = attributes.height;
    const unsigned long visualId = XVisualIDFromVisual(attributes.visual);
    if (CX11GlContext::SupportsX11Visual(m_display, visualId)) {
        m_window.Target = handed;
        m_window.VisualId = visualId;
        return true;
    }
    // No OpenGL on that visual: a child window of our own covers it.
    m_ownWindow = CreateOwnWindow(handed, 0, 0, attributes.width, attributes.height, false);
    if (!m_ownWindow) return false;
    XMapWindow(m_display, m_ownWindow);
    m_window.Target = m_ownWindow;
    return true;
}

void CHost::StartFullScreen()
{
    const int screen = DefaultScreen(m_display);
    const int width = DisplayWidth(m_display, screen);
    const int height = DisplayHeight(m_display, screen);
    // On XWayland a window outside the window manager's care never gets the
    // compositor's keyboard focus, so no key would reach it: there the
    // window asks the window manager to be full screen instead.
    m_xwayland = IsXWayland(m_display);
    const bool managed = m_xwayland;
    m_ownWindow = CreateOwnWindow(RootWindow(m_display, screen), 0, 0, width, height, !managed);
    if (!m_ownWindow) return;
    if (!ClaimFullScreen(screen)) {
        XDestroyWindow(m_display, m_ownWindow);
        m_ownWindow = 0;
        return;
    }
    m_fullScreen = true;
    m_window.Target = m_ownWindow;
    m_window.Width = width;
    m_window.Height = height;
    XStoreName(m_display, m_ownWindow, "Screen Saver");
    if (managed) {
        Atom fullScreenState = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(m_display, m_ownWindow, XInternAtom(m_display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreenState), 1);
        XClassHint hint{const_cast<char*>("zelmora"), const_cast<char*>("Zelmora")};
        XSetClassHint(m_display, m_ownWindow, &hint);
        // The compositor's request to close ends the saver as input does.
        XSetWMProtocols(m_display, m_ownWindow, &m_deleteWindow, 1);
    }
    XSelectInput(m_display, m_ownWindow,
                 StructureNotifyMask | ExposureMask | KeyPressMask | ButtonPressMask | PointerMotionMask |
                     EnterWindowMask | FocusChangeMask);

    // No cursor.
    char none[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(m_display, m_ownWindow, none, 1, 1);
    XColor black{};
    m_blankCursor = XCreatePixmapCursor(m_display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(m_display, blank);
    XDefineCursor(m_display, m_ownWindow, m_blankCursor);

    XMapRaised(m_display, m_ownWindow);
    for (XEvent e; XWindowEvent(m_display, m_ownWindow, StructureNotifyMask, &e), e.type != MapNotify;) {
    }
    // A window manager sizes the window to its monitor.
    XWindowAttributes mapped{};
    if (managed && XGetWindowAttributes(m_display, m_ownWindow, &mapped)) {
        m_window.Width = mapped.width;
        m_window.Height = mapped.height;
    }
    // The keys go to our window, not to the program behind, but nothing is
    // grabbed: a screen locker must be able to take the keyboard and the
    // pointer while the saver runs. The raw events tell of the input that
    // then goes to the locker, and the saver ends on it.
    XSetInputFocus(m_display, m_ownWindow, RevertToParent, CurrentTime);
    m_rawInput.Select(m_display);

    int rootX = 0, rootY = 0;
    if (QueryPointerPosition(m_display, rootX, rootY)) m_endingRule.SetPointerStart(rootX, rootY);
}

// One full-screen saver per user and screen. Its window owns a selection
// named after both; the X server drops a selection when its owner's
// connection ends, so a saver that crashed never leaves it held. A second
// saver finds the first's window through it, brings it to the front and ends.
bool CHost::ClaimFullScreen(int screen)
{
    char name[64];
    std::snprintf(name, sizeof name, "_ZELMORA_SAVER_S%d_%u", screen, static_cast<unsigned>(getuid()));
    const Atom selection = XInternAtom(m_display, name, False);
    // Looking and taking under one grab: two savers started together cannot both win.
    XGrabServer(m_display);
    const Window owner = XGetSelectionOwner(m_display, selection);
    if (owner == None) XSetSelectionOwner(m_display, selection, m_ownWindow, CurrentTime);
    XUngrabServer(m_display);
    XSync(m_display, False);
    if (owner == None) return true;

    m_otherSaverRaised = true;
    XRaiseWindow(m_display, owner);
    // A window manager may keep the stacking order to itself: ask it too.
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = owner;
    activate.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 1;  // from an application
    activate.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, RootWindow(m_display, screen), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &activate);
    XSync(m_display, False);
    return false;
}

bool CHost::SetUpWindow()
{
    switch (m_commandLine.Mode) {
    case EHostMode::FullScreen:
        StartFullScreen();
        if (m_ownWindow) FollowMonitors();
        return m_ownWindow != 0;
    case EHostMode::Preview:
        return AdoptWindow(static_cast<Window>(m_commandLine.WindowId));
    case EHostMode::Root:
    case EHostMode::Wallpaper: {
        // XScreenSaver gives each monitor a window of its own; the root
        // window (or a virtual root) spans them all. The wallpaper is always
        // the desktop's: a saver started by XScreenSaver asks for -root.
        bool fromXScreenSaver = false;
        const Window target = RootTarget(m_commandLine.Mode == EHostMode::Root, fromXScreenSaver);
        if (!AdoptWindow(target)) return false;
        if (!fromXScreenSaver) FollowMonitors();
        return true;
    }
    default: {
        const int width = m_commandLine.Width > 0 ? m_commandLine.Width : 800;
        const int height = m_commandLine.Height > 0 ? m_commandLine.Height : 600;
        m_ownWindow = CreateOwnWindow(DefaultRootWindow(m_display), 0, 0, width, height, false);
        if (!m_ownWindow) return false;
        m_window.Target = m_ownWindow;
        m_window.Width = width;
        m_window.Height = height;
        XStoreName(m_display, m_ownWindow, "Zelmora");
        XClassHint hint{const_cast<char*>("zelmora"), const_cast<char*>("Zelmora")};
        XSetClassHint(m_display, m_ownWindow, &hint);
        XSetWMProtocols(m_display, m_ownWindow, &m_deleteWindow, 1);
        XMapWindow(m_display, m_ownWindow);
        return true;
    }
    }
}

// Each monitor shows the whole system; the host asks again when they change.
void CHost::FollowMonitors()
{
    m_perMonitor = true;
    SelectMonitorChanges(m_display);
    // Our own full-screen window follows the size of the screen.
    if (m_fullScreen) XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask);
    RefreshMonitors();
}

void CHost::RefreshMonitors()
{
    EMonitorSource source = EMonitorSource::Screen;
    m_window.Monitors = QueryMonitorRects(m_display, m_window.Target, &source);
    if (m_commandLine.ShowFps) {
        static const char* const names[] = {"RandR", "Xinerama", "the screen"};
        std::fprintf(stderr, "zelmora: %zu monitor(s) from %s:", m_window.Monitors.size(),
                     names[static_cast<int>(source)]);
        for (const SViewportRect& r : m_window.Monitors)
            std::fprintf(stderr, " %dx%d+%d+%d", r.right - r.left, r.bottom - r.top, r.left, r.top);
        std::fputc('\n', stderr);
    }
}

// A monitor came, went or changed its mode: a full-screen window takes the
// screen's new size, and every monitor gets its viewport anew.
void CHost::OnMonitorChange()
{
    // Where the server has put the pointer (off a monitor that went off)
    // is a new start, not the user's move.
    int pointerX = 0, pointerY = 0;
    if (m_fullScreen && QueryPointerPosition(m_display, pointerX, pointerY))
        m_endingRule.SetPointerStart(pointerX, pointerY);
    // (A window manager sizes the window it keeps full screen itself.)
    if (m_fullScreen && m_ownWindow && !m_xwayland) {
        const int screen = DefaultScreen(m_display);
        const int width = DisplayWidth(m_display, screen), height = DisplayHeight(m_display, screen);
        if (width != m_window.Width || height != m_window.Height)
            XMoveResizeWindow(m_display, m_ownWindow, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
    }
    RefreshMonitors();
    ScreenSaverProc(m_window, ESaverMessage::DisplayChange);
}

// The desktop's scale, now and whenever its resources change.
void CHost::FollowDesktopScale()
{
    SelectDesktopScaleChanges(m_display);
    ReadDesktopScale();
}

void CHost::ReadDesktopScale()
{
    m_window.Scale = m_scales.For(QueryDesktopScale(m_display));
    m_endingRule.SetScale(m_window.Scale);
}

void CHost::FollowSize(int width, int height)
{
    if (width == m_window.Width && height == m_window.Height) return;
    m_window.Width = width;
    m_window.Height = height;
    if (m_perMonitor) RefreshMonitors();
    // A child window that covers a handed window follows it.
    if (m_handed && m_ownWindow)
        XResizeWindow(m_display, m_ownWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    ScreenSaverProc(m_window, ESaverMessage::Size);
}

bool CHost::IsEndingInput(XEvent& event, bool mayAsk)
{
    if (!m_fullScreen) return false;
    SInputEvent input;
    if (m_rawInput.Classify(m_display, event, mayAsk, input)) return m_endingRule.Ends(input);
    if (!ClassifyX11Input(event, input)) return false;
    // A move is judged where the pointer is now, not where the event says
    // it went: the server moves the pointer itself when the monitor under it
    // goes off, in steps, and its report of a step (off the shrunken screen)
    // may come after the last change of the monitors. So it is judged in
    // the queue's order too, never ahead of such a change.
    if (input.Kind == EInputEvent::PointerMoved && (!mayAsk || !QueryPointerPosition(m_display, input.X, input.Y)))
        return false;
    // XWayland's window manager moves the X focus as the compositor moves
    // its own, as it likes (as a native Wayland saver, it does not end on it).
    if (m_xwayland && input.Kind == EInputEvent::FocusLost) return false;
    return m_endingRule.Ends(input);
}

void CHost::HandleEvent(XEvent& event)
{
    if (IsEndingInput(event, true)) {
        m_quit = true;
        return;
    }
    if (m_perMonitor && IsMonitorChange(m_display, event)) {
        OnMonitorChange();
        return;
    }
    if (IsDesktopScaleChange(m_display, event)) {
        const double before = m_window.Scale;
        ReadDesktopScale();
        if (m_window.Scale != before) ScreenSaverProc(m_window, ESaverMessage::DisplayChange);
    }
    m_view.HandleEvent(event);
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window == m_window.Target || event.xconfigure.window == m_watched)
            FollowSize(event.xconfigure.width, event.xconfigure.height);
        else if (m_fullScreen && event.xconfigure.window == DefaultRootWindow(m_display))
            OnMonitorChange();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == m_window.Target || event.xdestroywindow.window == m_watched) {
            if (event.xdestroywindow.window == m_ownWindow) m_ownWindow = 0;
            m_quit = true;
        }
        break;
    case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow) m_quit = true;
        break;
    default:
        break;
    }
}

// The rule may see an event here and again when the loop takes it: a pointer
// arriving only sets the start again to the same place, so that is harmless.
Bool CHost::MatchEndingEvent(Display*, XEvent* event, XPointer hostPointer)
{
    CHost* host = reinterpret_cast<CHost*>(hostPointer);
    if (host->IsEndingInput(*event, false)) return True;
    return event->type == DestroyNotify &&
           (event->xdestroywindow.window == host->m_window.Target || event->xdestroywindow.window == host->m_watched);
}

// Asked between ticks: true when the saver should end now (a signal, the
// parent gone, an ending event). Takes only the events that end it off the queue.
bool CHost::ShouldEnd()
{
    if (EndingSignalArrived()) m_quit = true;
    if (m_handed && m_parent && getppid() != m_parent) m_quit = true;
    XEvent event;
    if (!m_quit && XCheckIfEvent(m_display, &event, MatchEndingEvent, reinterpret_cast<XPointer>(this))) {
        if (event.type == DestroyNotify && event.xdestroywindow.window == m_ownWindow) m_ownWindow = 0;
        m_quit = true;
    }
    return m_quit;
}

void CHost::Loop()
{
    const int xfd = ConnectionNumber(m_display);
    Clock::time_point nextTick = Clock::now();
    Clock::time_point fpsStart = Clock::now();
    long long fpsFrames = m_window.FramesDrawn;
    Clock::time_point lastTrim = Clock::now();
    bool ticking = true;
    while (!m_quit) {
        while (!m_quit && XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            HandleEvent(event);
        }
        if (m_quit || ShouldEnd()) break;

        const Clock::time_point now = Clock::now();
        m_view.Poll(now);
        if (m_window.TimerOn && !ticking) {
            // Back from a pause: the rate is that of the frames from now on.
            fpsStart = now;
            fpsFrames = m_window.FramesDrawn;
        }
        ticking = m_window.TimerOn;
        if (m_window.TimerOn && now >= nextTick) {
            ScreenSaverProc(m_window, ESaverMessage::Timer);
            // Also right after a tick that took a system up: the old system's
            // memory has just been freed.
            if (FramesShown == 1 || Clock::now() - lastTrim >= HeapTrimPeriod) {
                ReleaseFreeHeapPages();
                lastTrim = Clock::now();
            }
            // The next tick is a period after this one started, or at once
            // when this one ran long; missed ticks are not made up.
            nextTick = std::max(now + std::chrono::milliseconds(m_window.TimerPeriod), Clock::now());
            if (m_commandLine.ShowFps) {
                const double seconds = std::chrono::duration<double>(Clock::now() - fpsStart).count();
                if (seconds >= 1.0) {
                    std::fprintf(stderr, "zelmora: %.1f frames per second\n",
                                 static_cast<double>(m_window.FramesDrawn - fpsFrames) / seconds);
                    fpsFrames = m_window.FramesDrawn;
                    fpsStart = Clock::now();
                }
            }
            continue;
        }

        int timeout = -1;
        if (m_window.TimerOn) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - now).count();
            timeout = static_cast<int>(std::max<long long>(0, wait));
        }
        // Wake up at least once a second to notice a parent that went away.
        if (m_handed && m_parent && (timeout < 0 || timeout > 1000)) timeout = 1000;
        if (const Clock::time_point poll = m_view.NextPoll(); poll != Clock::time_point::max()) {
            const auto wait = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(poll - now).count());
            if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {EndingSignalDescriptor(), POLLIN, 0}};
        poll(fds, EndingSignalDescriptor() >= 0 ? 2 : 1, timeout);
        if (fds[1].revents & POLLIN) DrainEndingSignals();
    }
}

int CHost::Run()
{
    m_parent = getppid();
    InstallEndingSignalHandlers();
    if (!OpenDisplay()) return 1;
    if (!SetUpWindow()) return m_otherSaverRaised ? 0 : 1;
    FollowDesktopScale();
    // A wallpaper outlives the shell that started it; it ends on SIGTERM.
    if (m_commandLine.Mode == EHostMode::Wallpaper) m_parent = 0;
    if (m_handed && m_parent) prctl(PR_SET_PDEATHSIG, SIGTERM);

    ScreenSaverProc(m_window, ESaverMessage::Create);
    if (!m_window.Context) {
        std::fprintf(stderr, "zelmora: no OpenGL context: %s\n", m_window.ContextError.c_str());
        ScreenSaverProc(m_window, ESaverMessage::Destroy);
        return 1;
    }
    m_view.Start(m_display, m_window.Target, m_window);
    Loop();
    ScreenSaverProc(m_window, ESaverMessage::Destroy);
    return 0;
}

}  // namespace

int RunSaverHost(const SCommandLine& commandLine)
{
    CHost host(commandLine);
    return host.Run();
}
