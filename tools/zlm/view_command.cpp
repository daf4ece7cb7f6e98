// zlm view FILE: a window that plays FILE as the saver plays a folder of one
// file: the saver's own window procedure and frame driver draw it, with the
// status text, a tick every 15 ms, and a fresh start after the stored number
// of frames per system.
//
// Saving the file (in place, or to a temporary file renamed over it)
// restarts it at once: inotify watches the file's folder. Keys: space pauses
// and resumes, the right arrow runs one tick while paused, r restarts, q or
// Escape quits. While paused the status line begins with "Paused".
//
// Every load is checked first as `zlm check` checks it; a file that it does
// not read cleanly (a line skipped, or no file at all) is not played: the
// window shows what check says and the view waits for the next save.
//
// What happens is also told on standard error, one line per event.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Our headers come before Xlib's, whose macros would rewrite them.
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/x11_window_context.h"
#include "platform/x11/x11_saver_window.h"
#include "render/windows1252.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "tools/zlm/check_report.h"
#include "tools/zlm/commands.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultWidth = 800;
constexpr int DefaultHeight = 600;
constexpr const char* PausedPrefix = "Paused - ";
constexpr int TextLineHeight = 15;  // pixels between lines of the check text

volatile std::sig_atomic_t g_Ending = 0;
int g_WakePipe[2] = {-1, -1};

void OnEndingSignal(int)
{
    g_Ending = 1;
    const char byte = 1;
    if (write(g_WakePipe[1], &byte, 1) < 0) {
        // The flag alone ends the loop at the next wake-up.
    }
}

int OnXError(Display*, XErrorEvent*) { return 0; }

void Tell(const std::string& message) { std::fprintf(stderr, "zlm view: %s\n", message.c_str()); }

// Watches one file through its folder, so that a file replaced by a rename
// counts as saved as much as one written in place.
class CFileWatch {
public:
    explicit CFileWatch(const std::string& path)
    {
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        m_name = slash == std::string::npos ? path : path.substr(slash + 1);
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~CFileWatch()
    {
        if (m_fd >= 0) close(m_fd);
    }
    CFileWatch(const CFileWatch&) = delete;
    CFileWatch& operator=(const CFileWatch&) = delete;

    int Descriptor() const { return m_fd; }

    // Reads every pending event; true when one of them saved the file.
    bool Saved()
    {
        bool saved = false;
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name) saved = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return saved;
    }

private:
    int m_fd = -1;
    std::string m_name;
};

// A stream buffer that keeps the first Limit bytes written to it and drops
// the rest: the window shows only what fits, however many lines a file has.
class CHeadBuffer : public std::streambuf {
public:
    static constexpr std::size_t Limit = 64 * 1024;
    std::string Text;

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof() && Text.size() < Limit) Text += static_cast<char>(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const std::size_t room = Limit - std::min(Limit, Text.size());
        Text.append(s, std::min(room, static_cast<std::size_t>(n)));
        return n;
    }
};

// A surface whose swap shows nothing: a tick run while paused draws its
// frame again with the paused status before it is shown.
class CHiddenSurface : public CBufferSurface {
public:
    void SwapBuffers() override {}
};

class CViewer {
public:
    explicit CViewer(std::string path) : m_path(std::move(path)), m_watch(m_path) {}
    ~CViewer();
    int Run();

private:
    bool OpenWindow();
    void Load(const char* why);
    void Redraw();
    void DrawCheckText();
    void HandleKey(KeySym key);
    void HandleEvent(XEvent& event);
    void Loop();
    void SetTitle();

    std::string m_path;
    CFileWatch m_watch;
    Display* m_display = nullptr;
    CX11SaverWindow m_window;
    Atom m_deleteWindow = 0;
    bool m_quit = false;
    bool m_paused = false;
    bool m_failed = false;     // the file did not read cleanly: its check is shown
    std::string m_checkText;
    Clock::time_point m_nextTick;
};

CViewer::~CViewer()
{
    if (!m_display) return;
    if (m_window.Target) XDestroyWindow(m_display, m_window.Target);
    XCloseDisplay(m_display);
}

bool CViewer::OpenWindow()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        Tell(std::string("cannot open the display ") + XDisplayName(nullptr));
        return false;
    }
    XSetErrorHandler(OnXError);
    std::string error;
    m_window.XDisplay = m_display;
    m_window.VisualId = CX11GlContext::ChooseX11VisualId(m_display, error);
    if (m_window.VisualId == 0) {
        Tell(error);
        return false;
    }
    XVisualInfo pattern{};
    pattern.visualid = m_window.VisualId;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(m_display, VisualIDMask, &pattern, &count);
    if (!info || count < 1) {
        Tell("the OpenGL visual is not known to the X server");
        return false;
    }
    XSetWindowAttributes attributes{};
    const Window root = RootWindow(m_display, info->screen);
    attributes.colormap = XCreateColormap(m_display, root, info->visual, AllocNone);
    attributes.background_pixel = BlackPixel(m_display, info->screen);
    attributes.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask;
    m_window.Target = XCreateWindow(m_display, root, 0, 0, DefaultWidth, DefaultHeight, 0, info->depth, InputOutput,
                                    info->visual, CWColormap | CWBackPixel | CWEventMask, &attributes);
    XFree(info);
    m_window.Width = DefaultWidth;
    m_window.Height = DefaultHeight;
    XClassHint hint{const_cast<char*>("zlm-view"), const_cast<char*>("Zlm")};
    XSetClassHint(m_display, m_window.Target, &hint);
    m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m_display, m_window.Target, &m_deleteWindow, 1);
    SetTitle();
    XMapWindow(m_display, m_window.Target);
    return true;
}

void CViewer::SetTitle()
{
    const std::size_t slash = m_path.find_last_of('/');
    const std::string title = "zlm view: " + (slash == std::string::npos ? m_path : m_path.substr(slash + 1));
    XStoreName(m_display, m_window.Target, title.c_str());
}

// Checks the file and, when it reads cleanly, has the saver take it up anew
// (now when paused, else on the next tick).
void CViewer::Load(const char* why)
{
    CHeadBuffer head;
    std::ostream report(&head);
    std::string error;
    if (!WriteCheckReport(m_path, report, error)) {
        m_failed = true;
        m_checkText = std::move(head.Text);
        Tell(m_path + ": not played: " + (error.empty() ? "lines not read as written" : error) +
             "; waiting for the next save");
        Redraw();
        return;
    }
    m_failed = false;
    SystemIndex = 1;
    FramesShown = 0;
    if (m_paused) {
        TakeUpNextSystem();
        Redraw();
    } else {
        // The next tick takes it up, as the saver does when no system runs.
        if (g_Document) g_Document->Engine.StepCount = 0;
        m_nextTick = Clock::now();
    }
    Tell(std::string(why) + " " + m_path);
}

void CViewer::DrawCheckText()
{
    CEnvironmentRenderer& environment = g_Document->Renderer.Environment;
    environment.MakeFonts();
    const int w = m_window.Width, h = m_window.Height;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, w, 0.0, h);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.85f, 0.6f);
    if (environment.StatusFontBase != -1) {
        std::istringstream lines("zlm view: not played; waiting for the file to be saved again\n\n" + m_checkText);
        int y = h - 2 * TextLineHeight;
        for (std::string line; y > 0 && std::getline(lines, line); y -= TextLineHeight) {
            const std::string bytes = TextForBitmapFont(line);
            glRasterPos2i(10, y);
            environment.DrawText(environment.StatusFontBase, bytes);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// Draws the picture of a view that does not tick: the check text, or the
// paused system.
void CViewer::Redraw()
{
    if (!g_Document || !m_window.Context) return;
    if (m_failed) {
        DrawCheckText();
    } else if (m_paused) {
        g_Document->Renderer.RenderFrame(CVector3D(g_Document->ViewControls.ViewPosition), PausedPrefix + StatusText);
    } else {
        return;  // the next tick draws
    }
    m_window.SwapBuffers();
}

void CViewer::HandleKey(KeySym key)
{
    switch (key) {
    case XK_q:
    case XK_Q:
    case XK_Escape:
        m_quit = true;
        break;
    case XK_space:
        if (m_failed) break;
        m_paused = !m_paused;
        if (m_paused) {
            Redraw();
            Tell("paused at step " + std::to_string(g_Document->Engine.StepCount));
        } else {
            m_nextTick = Clock::now();
            Tell("resumed");
        }
        break;
    case XK_Right:
    case XK_KP_Right:
        if (!m_paused || m_failed) break;
        {
            CHiddenSurface hidden;
            RunFrame(hidden);
        }
        Redraw();
        Tell("step " + std::to_string(g_Document->Engine.StepCount));
        break;
    case XK_r:
    case XK_R:
        Load("restarted");
        break;
    default:
        break;
    }
}

void CViewer::HandleEvent(XEvent& event)
{
    switch (event.type) {
    case KeyPress:
        HandleKey(XLookupKeysym(&event.xkey, 0));
        break;
    case ConfigureNotify:
        if (event.xconfigure.width != m_window.Width || event.xconfigure.height != m_window.Height) {
            m_window.Width = event.xconfigure.width;
            m_window.Height = event.xconfigure.height;
            ScreenSaverProc(m_window, ESaverMessage::Size);
            Redraw();
        }
        break;
    case Expose:
        if (event.xexpose.count == 0) Redraw();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == m_window.Target) {
            m_window.Target = 0;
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

void CViewer::Loop()
{
    const int xfd = ConnectionNumber(m_display);
    m_nextTick = Clock::now();
    while (!m_quit && !g_Ending) {
        while (!m_quit && XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            HandleEvent(event);
        }
        if (m_quit) break;
        if (m_watch.Descriptor() >= 0 && m_watch.Saved()) Load("saved: restarted");

        const bool ticking = m_window.TimerOn && !m_paused && !m_failed;
        const Clock::time_point now = Clock::now();
        if (ticking && now >= m_nextTick) {
            ScreenSaverProc(m_window, ESaverMessage::Timer);
            m_nextTick = std::max(now + std::chrono::milliseconds(m_window.TimerPeriod), Clock::now());
            continue;
        }
        // Drawing may have read events into Xlib's queue, where poll cannot see them.
        if (XEventsQueued(m_display, QueuedAfterFlush) > 0) continue;
        int timeout = -1;
        if (ticking) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_nextTick - now).count();
            timeout = static_cast<int>(std::max<long long>(0, wait));
        }
        pollfd fds[3] = {{xfd, POLLIN, 0}, {m_watch.Descriptor(), POLLIN, 0}, {g_WakePipe[0], POLLIN, 0}};
        poll(fds, 3, timeout);  // negative descriptors are skipped
        if (fds[2].revents & POLLIN) {
            char buffer[16];
            if (read(g_WakePipe[0], buffer, sizeof buffer) < 0) {
                // The flag is what counts.
            }
        }
    }
}

int CViewer::Run()
{
    if (m_watch.Descriptor() < 0) Tell("cannot watch " + m_path + " for changes: reload with r");
    if (!OpenWindow()) return ExitFailure;

    TuneAllocatorForRendering();
    CreateGlobals();
    g_Document->Renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
    ScreenSaverProc(m_window, ESaverMessage::Create);
    if (!m_window.Context) {
        Tell("no OpenGL context: " + m_window.ContextError);
        ScreenSaverProc(m_window, ESaverMessage::Destroy);
        return ExitFailure;
    }
    // A playlist of the one file; the stored settings give the frames per
    // system, as in the saver.
    g_Settings->DownloadFromWeb = false;
    g_Settings->Files.RemoveAll();
    g_Settings->Files.Add(m_path);

    Load("playing");
    Loop();
    ScreenSaverProc(m_window, ESaverMessage::Destroy);
    return ExitOk;
}

}  // namespace

int RunView(const CArguments& args)
{
    std::string input;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("view", "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return UsageError("view", "one file at a time");
        }
    }
    if (input.empty()) return UsageError("view", "no file given");

    if (pipe2(g_WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_WakePipe[0] = g_WakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);

    CViewer viewer(input);
    return viewer.Run();
}
