// The Wayland host's event loop and run: connection, the one-saver lock,
// waiting for the first configures, the ticks and the ending signals.
#include "platform/wayland/wayland_host.h"

#include "platform/gl/allocator_tuning.h"
#include "platform/posix/ending_signals.h"
#include "platform/wayland/wayland_host_internal.h"
#include "saver/saver_state.h"
#include "saver/system_source.h"

#include <GL/gl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds HeapTrimPeriod{10};
// How long the compositor may take to configure the first surfaces.
constexpr std::chrono::seconds ConfigureTimeout{10};

}  // namespace

// --- the loop ---------------------------------------------------------------

CWaylandHost::~CWaylandHost()
{
    if (!m_display) {
        if (m_lockFd >= 0) close(m_lockFd);
        return;
    }
    DeleteContext();
    while (!m_surfaces.empty()) DestroySurface(m_surfaces.front().get());
    if (m_pointer) wl_pointer_destroy(m_pointer);
    if (m_keyboard) wl_keyboard_destroy(m_keyboard);
    if (m_seat) wl_seat_destroy(m_seat);
    for (auto& output : m_outputs) wl_output_destroy(output->Output);
    m_outputs.clear();
    if (m_wmBase) xdg_wm_base_destroy(m_wmBase);
    if (m_compositor) wl_compositor_destroy(m_compositor);
    if (m_registry) wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    if (m_lockFd >= 0) close(m_lockFd);
}

// One full-screen saver per user and Wayland display: a lock in the runtime
// folder, which ends with its process.
bool CWaylandHost::TakeFullScreenLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !*runtime) return true;
    std::string display = name && *name ? name : "wayland-0";
    std::replace(display.begin(), display.end(), '/', '_');
    const std::string path = std::string(runtime) + "/zelmora-saver-" + display + ".lock";
    m_lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) return true;  // no lock to be had: run anyway
    return flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
}

// Waits up to timeoutMilliseconds (-1: for ever) for events and dispatches
// them; false when the connection broke.
bool CWaylandHost::Dispatch(int timeoutMilliseconds)
{
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) return false;
    }
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        return false;
    }
    pollfd fds[2] = {{wl_display_get_fd(m_display), POLLIN, 0}, {EndingSignalDescriptor(), POLLIN, 0}};
    poll(fds, EndingSignalDescriptor() >= 0 ? 2 : 1, timeoutMilliseconds);
    if (fds[0].revents & POLLIN) {
        if (wl_display_read_events(m_display) < 0) return false;
    } else {
        wl_display_cancel_read(m_display);
    }
    if (fds[1].revents & POLLIN) DrainEndingSignals();
    if (wl_display_dispatch_pending(m_display) < 0) return false;
    return !(fds[0].revents & (POLLERR | POLLHUP)) && wl_display_get_error(m_display) == 0;
}

// Until every surface is configured; after the time, those that are do.
bool CWaylandHost::WaitForConfigures()
{
    const Clock::time_point deadline = Clock::now() + ConfigureTimeout;
    for (;;) {
        bool all = !m_surfaces.empty(), any = false;
        for (const auto& surface : m_surfaces) {
            all = all && surface->Configured;
            any = any || surface->Configured;
        }
        if (all) return true;
        if (EndingSignalArrived() || m_quit) return false;
        if (Clock::now() >= deadline) return any;
        if (!Dispatch(100)) {
            m_lost = true;
            return false;
        }
    }
}

// Asked during long work inside a tick (a download): true when the saver
// should end now.
bool CWaylandHost::ShouldEnd()
{
    if (EndingSignalArrived()) m_quit = true;
    if (!m_quit && !Dispatch(0)) {
        m_lost = true;
        m_quit = true;
    }
    return m_quit;
}

// One tick: the system moves once and every surface shows it.
void CWaylandHost::Tick()
{
    AdvanceTick();
    for (auto& surface : m_surfaces) {
        if (!surface->GlSurface || !m_gl->MakeCurrent(surface->GlSurface)) continue;
        DrawFrame(surface->BufferRect());
        if (m_checkGlErrors) {
            // A bounded drain: a lost context can report an error forever.
            for (int i = 0; i < 16; ++i) {
                const GLenum error = glGetError();
                if (error == GL_NO_ERROR) break;
                std::fprintf(stderr, "zelmora: GL error 0x%04x\n", static_cast<unsigned>(error));
            }
        }
        m_gl->SwapBuffers(surface->GlSurface);
    }
    CountFrame();
}

void CWaylandHost::Loop()
{
    Clock::time_point nextTick = Clock::now();
    Clock::time_point fpsStart = Clock::now();
    int fpsFrames = 0;
    Clock::time_point lastTrim = Clock::now();
    while (!m_quit && !EndingSignalArrived()) {
        const Clock::time_point now = Clock::now();
        if (m_window.TimerOn && now >= nextTick) {
            Tick();
            if (FramesShown == 1 || Clock::now() - lastTrim >= HeapTrimPeriod) {
                ReleaseFreeHeapPages();
                lastTrim = Clock::now();
            }
            nextTick = std::max(now + std::chrono::milliseconds(m_window.TimerPeriod), Clock::now());
            if (m_commandLine.ShowFps) {
                ++fpsFrames;
                const double seconds = std::chrono::duration<double>(Clock::now() - fpsStart).count();
                if (seconds >= 1.0) {
                    std::fprintf(stderr, "zelmora: %.1f frames per second\n", fpsFrames / seconds);
                    fpsFrames = 0;
                    fpsStart = Clock::now();
                }
            }
        }
        int timeout = -1;
        if (m_window.TimerOn) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, wait));
        }
        if (!Dispatch(timeout)) {
            m_lost = true;
            break;
        }
    }
}

int CWaylandHost::Run(bool& connected)
{
    InstallEndingSignalHandlers();
    connected = Connect();
    if (!connected) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "zelmora: cannot connect to the Wayland display %s\n", name ? name : "wayland-0");
        return 1;
    }
    if (!m_compositor || !m_wmBase) {
        std::fputs("zelmora: the Wayland compositor offers no xdg-shell windows\n", stderr);
        return 1;
    }
    m_fullScreen = m_commandLine.Mode == EHostMode::FullScreen;
    if (m_fullScreen && !TakeFullScreenLock()) {
        std::fputs("zelmora: a full-screen saver already runs on this display\n", stderr);
        return 0;
    }
    if (m_fullScreen && !m_outputs.empty()) {
        // One surface per output, each showing the whole system.
        std::vector<SWaylandOutput*> outputs;
        for (auto& output : m_outputs) outputs.push_back(output.get());
        for (SWaylandOutput* output : outputs) CreateSurface(output);
    } else {
        CreateSurface(nullptr);
    }
    if (!WaitForConfigures()) {
        if (EndingSignalArrived()) return 0;
        std::fputs(m_lost ? "zelmora: the connection to the Wayland compositor is gone\n"
                          : "zelmora: the Wayland compositor did not configure the saver's surfaces\n",
                   stderr);
        return 1;
    }

    g_ArchiveHttpOptions.ShouldAbort = [this] { return ShouldEnd(); };
    ScreenSaverProc(m_window, ESaverMessage::Create);
    if (!m_gl) {
        std::fprintf(stderr, "zelmora: no OpenGL context: %s\n", m_glError.c_str());
        ScreenSaverProc(m_window, ESaverMessage::Destroy);
        g_ArchiveHttpOptions.ShouldAbort = nullptr;
        return 1;
    }
    Loop();
    ScreenSaverProc(m_window, ESaverMessage::Destroy);
    g_ArchiveHttpOptions.ShouldAbort = nullptr;
    if (m_lost) {
        std::fputs("zelmora: the connection to the Wayland compositor is gone\n", stderr);
        return 1;
    }
    return 0;
}

int RunWaylandSaverHost(const SCommandLine& commandLine, bool& connected)
{
    CWaylandHost host(commandLine);
    return host.Run(connected);
}

