// The Wayland host's event loop and run: connection, the one-saver lock,
// waiting for the first configures, the ticks and the ending signals.
//
// The ticks keep the timer's pace while a surface is seen (FollowFrames);
// when none is (every output asleep or covered), the frame driver stops the
// timer and the loop sleeps until the compositor asks for a frame again: the
// system stands still and no tick counts towards the next system. On battery
// the frame driver draws every other tick.
#include "platform/wayland/wayland_host.h"

#include "platform/gl/allocator_tuning.h"
#include "platform/posix/ending_signals.h"
#include "platform/wayland/wayland_host_internal.h"
#include "saver/saver_state.h"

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
// How long an xdg-shell toplevel may take to answer the request for full
// screen before it is drawn as it is.
constexpr std::chrono::seconds FullScreenAnswerTimeout{1};
constexpr std::chrono::milliseconds ScreenSeenGrace{250};
constexpr std::chrono::seconds PowerCheckPeriod{2};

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
    if (m_touch) wl_touch_destroy(m_touch);
    if (m_seat) wl_seat_destroy(m_seat);
    for (auto& output : m_outputs) {
        if (output->XdgOutput) zxdg_output_v1_destroy(output->XdgOutput);
        wl_output_destroy(output->Output);
    }
    m_outputs.clear();
    if (m_layerShell) zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_activation) xdg_activation_v1_destroy(m_activation);
    if (m_fractionalScales) wp_fractional_scale_manager_v1_destroy(m_fractionalScales);
    if (m_viewporter) wp_viewporter_destroy(m_viewporter);
    if (m_xdgOutputs) zxdg_output_manager_v1_destroy(m_xdgOutputs);
    if (m_wmBase) xdg_wm_base_destroy(m_wmBase);
    if (m_compositor) wl_compositor_destroy(m_compositor);
    if (m_registry) wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    if (m_lockFd >= 0) close(m_lockFd);
}

// One full-screen saver (and one wallpaper) per user and Wayland display: a
// lock in the runtime folder, which ends with its process.
bool CWaylandHost::TakeLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !*runtime || m_handedConnection) return true;
    std::string display = name && *name ? name : "wayland-0";
    std::replace(display.begin(), display.end(), '/', '_');
    const std::string path = std::string(runtime) + (m_wallpaper ? "/zelmora-wallpaper-" : "/zelmora-saver-") + display + ".lock";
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
// A full-screen toplevel that does not answer the request for full screen
// is taken as it is after a moment.
bool CWaylandHost::WaitForConfigures()
{
    const Clock::time_point deadline = Clock::now() + ConfigureTimeout;
    for (;;) {
        bool all = !m_surfaces.empty(), any = false;
        for (const auto& surface : m_surfaces) {
            if (!surface->Configured && surface->FullScreenAsked &&
                Clock::now() - surface->FullScreenAskedAt >= FullScreenAnswerTimeout)
                ApplyConfigure(*surface);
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

// Which surfaces can be seen, for FramePacing: those the compositor wants a
// frame of, or asked one of a moment ago (it asks at its refresh rate, which
// may be slower than the timer). A surface not asked that long is asleep or
// covered; when none is seen the frame driver stops the timer and the loop
// sleeps until the compositor asks again. Returns when the next surface
// would stop being seen.
Clock::time_point CWaylandHost::FollowFrames(Clock::time_point now)
{
    Clock::time_point next = Clock::time_point::max();
    bool changed = false;
    for (auto& surface : m_surfaces) {
        if (!surface->GlSurface) continue;
        const Clock::time_point until = surface->LastFrameDone + ScreenSeenGrace;
        const bool seen = surface->FrameReady || now < until;
        if (seen && !surface->FrameReady) next = std::min(next, until);
        if (seen == surface->Seen) continue;
        surface->Seen = seen;
        FramePacing.SetSurfaceSeen(reinterpret_cast<CFramePacing::SurfaceId>(surface.get()), seen);
        changed = true;
    }
    if (changed) ScreenSaverProc(m_window, ESaverMessage::ViewChange);
    return next;
}

// Only a picture that is drawn cares what powers the machine.
void CWaylandHost::FollowPower(Clock::time_point now)
{
    if (!FramePacing.CanBeSeen() || now < m_nextPowerCheck) return;
    FollowPowerSource();
    m_nextPowerCheck = now + PowerCheckPeriod;
}

// The frame driver's layout follows the surfaces: an output that comes,
// goes, moves or takes another size or scale, a surface that entered
// another output.
void CWaylandHost::FollowLayout()
{
    std::vector<SViewportRect> parts;
    std::vector<double> scales;
    for (const SLaidOut& s : LaidOut()) {
        parts.push_back(s.Part);
        scales.push_back(s.Surface->Size.Scale);
    }
    if (parts == m_toldParts && scales == m_toldScales) return;
    const bool first = m_toldParts.empty() && m_toldScales.empty();
    m_toldParts = std::move(parts);
    m_toldScales = std::move(scales);
    if (!first) ScreenSaverProc(m_window, ESaverMessage::DisplayChange);
}

// One tick as the frame driver plans it: the system moves, and every seen
// surface that the compositor asked a frame of shows it. True when
// something was drawn.
bool CWaylandHost::Tick()
{
    const STickPlan plan = PlanTick();
    if (plan.Step) AdvanceTick();
    bool drawn = false;
    if (plan.Draw) {
        for (auto& surface : m_surfaces)
            if (FramePacing.IsSurfaceSeen(reinterpret_cast<CFramePacing::SurfaceId>(surface.get())))
                drawn = DrawSurface(*surface) || drawn;
    }
    if (plan.Count) CountFrame();
    return drawn;
}

void CWaylandHost::Loop()
{
    Clock::time_point nextTick = Clock::now();
    Clock::time_point fpsStart = Clock::now();
    int fpsFrames = 0;
    Clock::time_point lastTrim = Clock::now();
    for (auto& surface : m_surfaces) surface->LastFrameDone = Clock::now();
    while (!m_quit && !EndingSignalArrived()) {
        DestroyClosedSurfaces();
        if (m_quit) break;
        FollowLayout();
        const Clock::time_point unseenAt = FollowFrames(Clock::now());
        FollowPower(Clock::now());
        const Clock::time_point now = Clock::now();
        if (m_window.TimerOn && now >= nextTick) {
            const bool drawn = Tick();
            if (FramesShown == 1 || Clock::now() - lastTrim >= HeapTrimPeriod) {
                ReleaseFreeHeapPages();
                lastTrim = Clock::now();
            }
            nextTick = std::max(now + std::chrono::milliseconds(m_window.TimerPeriod), Clock::now());
            if (m_commandLine.ShowFps) {
                if (drawn) ++fpsFrames;
                const double seconds = std::chrono::duration<double>(Clock::now() - fpsStart).count();
                if (seconds >= 1.0) {
                    std::fprintf(stderr, "zelmora: %.1f frames per second\n", fpsFrames / seconds);
                    fpsFrames = 0;
                    fpsStart = Clock::now();
                }
            }
        }
        // While the timer runs, wake for the next tick (or when a surface
        // stops being seen); stopped, only for events.
        int timeout = -1;
        if (m_window.TimerOn) {
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(std::min(nextTick, unseenAt) - Clock::now()).count();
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
    // The token of whoever started us is ours alone: programs we start must
    // not take it.
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN")) {
        m_activationToken = token;
        unsetenv("XDG_ACTIVATION_TOKEN");
    }
    // libwayland takes WAYLAND_SOCKET out of the environment as it connects.
    m_handedConnection = std::getenv("WAYLAND_SOCKET") != nullptr;
    connected = Connect();
    if (!connected) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "zelmora: cannot connect to the Wayland display %s\n", name ? name : "wayland-0");
        return 1;
    }
    m_wallpaper = m_commandLine.Mode == EHostMode::Wallpaper;
    m_endsOnInput = m_commandLine.Mode == EHostMode::FullScreen;
    m_perOutput = m_wallpaper || m_endsOnInput;
    if (m_wallpaper && !m_layerShell) {
        std::fputs("zelmora: --wallpaper needs a Wayland compositor with the layer shell (zwlr_layer_shell_v1)\n",
                   stderr);
        return 1;
    }
    if (!m_compositor || (!m_wmBase && !(m_perOutput && m_layerShell))) {
        std::fputs("zelmora: the Wayland compositor offers no xdg-shell windows\n", stderr);
        return 1;
    }
    if (m_perOutput && !TakeLock()) {
        std::fputs(m_wallpaper ? "zelmora: a wallpaper already runs on this display\n"
                               : "zelmora: a full-screen saver already runs on this display\n",
                   stderr);
        return 0;
    }
    if (m_perOutput && !m_outputs.empty()) {
        // One surface per output, each showing its part of the layout.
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

    ScreenSaverProc(m_window, ESaverMessage::Create);
    FollowLayout();
    if (!m_gl) {
        std::fprintf(stderr, "zelmora: no OpenGL context: %s\n", m_glError.c_str());
        ScreenSaverProc(m_window, ESaverMessage::Destroy);
        return 1;
    }
    Loop();
    ScreenSaverProc(m_window, ESaverMessage::Destroy);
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

