// The Wayland host: registry, outputs, surfaces, seat input, event loop.
#include "platform/wayland/wayland_host.h"

#include "platform/gl/allocator_tuning.h"
#include "platform/posix/ending_signals.h"
#include "platform/wayland/wayland_gl_context.h"
#include "saver/frame_driver.h"
#include "saver/input_ending.h"
#include "saver/saver_state.h"
#include "saver/saver_window.h"
#include "saver/system_source.h"

#include <GL/gl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include "xdg-shell-client-protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Loop leaves at least this long between two calls to ReleaseFreeHeapPages, apart from the call it
// makes while FramesShown is 1.
constexpr std::chrono::seconds HeapTrimPeriod{10};
// How long the compositor may take to configure the first surfaces.
constexpr std::chrono::seconds ConfigureTimeout{10};

class CHost;

// One wl_output with the values its events last reported. The listener holds a raw pointer to this
// object as its user data, so it must keep its address; CHost therefore stores it behind a
// unique_ptr in a list. SSurface::Output and SSurface::Entered point here too, and OnGlobalRemove
// clears those before it frees the object.
struct SOutput {
    CHost* Host = nullptr;
    wl_output* Output = nullptr;
    std::uint32_t Name = 0;             // the registry's name of the global
    int X = 0, Y = 0;                   // position in the compositor's space
    int ModeWidth = 0, ModeHeight = 0;  // the current mode, in pixels
    // Stays within 1 to 16 (see OnOutputScale), so ApplyConfigure can divide by it. An output
    // bound at version 1 sends no scale event and keeps this default.
    int Scale = 1;
};

// One toplevel window and the chain of objects it is built from: wl_surface, xdg_surface,
// xdg_toplevel, then the EGL window and its OpenGL surface. The first three exist from
// CreateSurface on. The last two come once both a size and an OpenGL context are there, in
// whichever order those arrive, and they go again with the context.
struct SSurface {
    CHost* Host = nullptr;
    // Null for a window, and also for a full-screen surface made when no output was known; the
    // compositor then picks the output.
    SOutput* Output = nullptr;  // full screen: the output it covers
    wl_surface* Surface = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wl_egl_window* EglWindow = nullptr;
    // Null while there is no context, before the first configure, or after a failed creation. Tick
    // and SwapFirst skip such a surface. When it is set, m_gl is set too, because DeleteContext
    // clears both.
    void* GlSurface = nullptr;
    int Width = 0, Height = 0;                // in the compositor's units, as applied
    // Zero means that the compositor leaves the size to the client. The values wait here until the
    // xdg_surface configure that closes the sequence applies them.
    int PendingWidth = 0, PendingHeight = 0;  // from the last toplevel configure
    int Scale = 1;                            // buffer pixels per unit
    // Set by the first ApplyConfigure and never cleared. Until then the size is 0 by 0, and no
    // buffer may be attached to the surface.
    bool Configured = false;
    std::vector<SOutput*> Entered;  // the outputs the surface is on (a window's scale)

    // In buffer pixels, which is what OpenGL draws in: 1920 by 1080 units at scale 2 give a
    // rectangle of 3840 by 2160.
    SViewportRect BufferRect() const { return {0, 0, Width * Scale, Height * Scale}; }
};

// The saver window as the window procedure sees it: the host's surfaces.
class CWaylandSaverWindow : public CSaverWindow {
public:
    explicit CWaylandSaverWindow(CHost& host) : m_host(host) {}
    SViewportRect GetClientRect() override;
    void CreateRenderingContext() override;
    void DeleteRenderingContext() override;
    // Only records the request. CHost::Loop reads both fields on each pass and does the timing
    // itself, so a new period counts from the next tick it schedules.
    void SetTimer(int milliseconds) override
    {
        TimerOn = true;
        TimerPeriod = milliseconds;
    }
    void KillTimer() override { TimerOn = false; }
    void SwapBuffers() override;

    bool TimerOn = false;
    int TimerPeriod = TimerMilliseconds;

private:
    CHost& m_host;
};

// Owns the Wayland connection and what hangs on it, and runs the saver on one thread. The
// listeners are called from inside Dispatch and the round trips in Connect; they update this state
// and set m_quit, which the loops then look at. Since ShouldEnd also dispatches, outputs and
// surfaces can come and go in the middle of a tick's long work, so no iterator into m_surfaces may
// be held across a call that can reach it.
class CHost {
public:
    // The command line is kept by reference and must outlive the host. The window gets a host that
    // is still under construction, which works because its constructor only stores the reference.
    explicit CHost(const SCommandLine& commandLine) : m_commandLine(commandLine), m_window(*this) {}
    ~CHost();
    int Run(bool& connected);

    // For the saver window.
    SViewportRect FirstRect() const;
    void CreateContext();
    void DeleteContext();
    void SwapFirst();

    // Listeners.
    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OnPing(void* data, xdg_wm_base* base, std::uint32_t serial);
    static void OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                                 std::int32_t, const char*, const char*, std::int32_t);
    static void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                             std::int32_t);
    static void OnOutputDone(void* data, wl_output*);
    static void OnOutputScale(void* data, wl_output*, std::int32_t factor);
    static void OnSurfaceEnter(void* data, wl_surface*, wl_output* output);
    static void OnSurfaceLeave(void* data, wl_surface*, wl_output* output);
    static void OnXdgSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                    wl_array* states);
    static void OnToplevelClose(void* data, xdg_toplevel*);
    static void OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void OnPointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                               wl_fixed_t x, wl_fixed_t y);
    static void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*);
    static void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y);
    static void OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t state);
    static void OnPointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t);
    static void OnKeymap(void* data, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t);
    static void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state);

private:
    bool Connect();
    bool TakeFullScreenLock();
    void AddOutput(std::uint32_t name, std::uint32_t version);
    SSurface* CreateSurface(SOutput* output);
    void DestroySurface(SSurface* surface);
    void ApplyConfigure(SSurface& surface);
    void MakeGlSurface(SSurface& surface);
    SSurface* Find(wl_surface* surface);
    SOutput* Find(wl_output* output);
    void Input(const SInputEvent& event);
    void PointerAt(wl_fixed_t x, wl_fixed_t y, bool arrived);
    bool WaitForConfigures();
    bool Dispatch(int timeoutMilliseconds);
    bool ShouldEnd();
    void Tick();
    void Loop();

    const SCommandLine& m_commandLine;
    CWaylandSaverWindow m_window;
    bool m_fullScreen = false;
    // Once set it stays set. Loop, WaitForConfigures and ShouldEnd test it, so a listener can ask
    // for the end without unwinding anything itself.
    bool m_quit = false;
    bool m_lost = false;  // the connection to the compositor broke
    // The open descriptor is what holds the full-screen lock, so it stays open until the
    // destructor has taken the surfaces down.
    int m_lockFd = -1;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    std::list<std::unique_ptr<SOutput>> m_outputs;
    std::list<std::unique_ptr<SSurface>> m_surfaces;
    std::unique_ptr<CWaylandGlContext> m_gl;
    // The reason reported by Run when m_gl is null after the Create message.
    std::string m_glError;

    // The surface under the pointer, or null. It is not owned, so DestroySurface must clear it
    // before the object goes.
    SSurface* m_pointerSurface = nullptr;
    CInputEndingRule m_endingRule;
    // ZELMORA_CHECK_GL set (and not 0): every frame's OpenGL errors go to
    // standard error before the buffers swap.
    const bool m_checkGlErrors = [] {
        // Read once, when the host is built. Only an empty value and exactly "0" count as off;
        // "false" or "00" switch the check on.
        const char* value = std::getenv("ZELMORA_CHECK_GL");
        return value != nullptr && *value != '\0' && std::string(value) != "0";
    }();
};

// libwayland keeps the address of a listener table and does not copy it, so these tables need
// static storage. Events of no interest still get an empty function, because libwayland aborts the
// process when an event arrives for a null entry.
const wl_registry_listener RegistryListener = {CHost::OnGlobal, CHost::OnGlobalRemove};
const xdg_wm_base_listener WmBaseListener = {CHost::OnPing};
const wl_output_listener OutputListener = {
    .geometry = CHost::OnOutputGeometry,
    .mode = CHost::OnOutputMode,
    .done = CHost::OnOutputDone,
    .scale = CHost::OnOutputScale,
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};
const wl_surface_listener SurfaceListener = {CHost::OnSurfaceEnter, CHost::OnSurfaceLeave};
const xdg_surface_listener XdgSurfaceListener = {CHost::OnXdgSurfaceConfigure};
const xdg_toplevel_listener ToplevelListener = {
    .configure = CHost::OnToplevelConfigure,
    .close = CHost::OnToplevelClose,
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};
const wl_seat_listener SeatListener = {
    .capabilities = CHost::OnSeatCapabilities,
    .name = [](void*, wl_seat*, const char*) {},
};
const wl_pointer_listener PointerListener = {
    .enter = CHost::OnPointerEnter,
    .leave = CHost::OnPointerLeave,
    .motion = CHost::OnPointerMotion,
    .button = CHost::OnPointerButton,
    .axis = CHost::OnPointerAxis,
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},  // an axis event comes too
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};
const wl_keyboard_listener KeyboardListener = {
    .keymap = CHost::OnKeymap,
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key = CHost::OnKey,
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// --- the saver window -------------------------------------------------------

SViewportRect CWaylandSaverWindow::GetClientRect() { return m_host.FirstRect(); }
void CWaylandSaverWindow::CreateRenderingContext() { m_host.CreateContext(); }
void CWaylandSaverWindow::DeleteRenderingContext() { m_host.DeleteContext(); }
void CWaylandSaverWindow::SwapBuffers() { m_host.SwapFirst(); }

// The saver window has one client rectangle while the host may have several surfaces, so the first
// configured one answers for them. Tick does not use this; it passes each surface's own rectangle
// to DrawFrame.
SViewportRect CHost::FirstRect() const
{
    for (const auto& surface : m_surfaces)
        if (surface->Configured) return surface->BufferRect();
    // Before any surface is configured the answer is 1 by 1, so neither side is zero.
    return {0, 0, 1, 1};
}

// Reached through the saver window. On success the context is current on the first drawable
// surface when this returns, so OpenGL calls can follow at once. On failure m_gl is null and
// m_glError says why, which Run checks.
void CHost::CreateContext()
{
    m_gl = CWaylandGlContext::Create(m_display, m_glError);
    if (!m_gl) return;
    // Surfaces not configured yet are left out here; ApplyConfigure makes their OpenGL surface
    // when their configure comes, since m_gl is set by then.
    for (auto& surface : m_surfaces)
        if (surface->Configured) MakeGlSurface(*surface);
    SSurface* first = nullptr;
    for (auto& surface : m_surfaces)
        if (surface->GlSurface && !first) first = surface.get();
    if (!first || !m_gl->MakeCurrent(first->GlSurface)) {
        // A message already left by a failed surface creation is closer to the cause, so it is
        // kept.
        if (m_glError.empty()) m_glError = "cannot make the OpenGL context current on a Wayland surface";
        DeleteContext();
    }
}

// May be called again at no cost: without a context it returns at once, which the destructor
// relies on after Run has already sent Destroy. The Wayland surfaces themselves stay.
void CHost::DeleteContext()
{
    if (!m_gl) return;
    // The order matters: unbind the context, destroy each EGL surface before the wl_egl_window it
    // draws into, and drop the context last, because it is what destroys the surfaces.
    m_gl->ReleaseCurrent();
    for (auto& surface : m_surfaces) {
        m_gl->DestroySurface(surface->GlSurface);
        surface->GlSurface = nullptr;
        if (surface->EglWindow) wl_egl_window_destroy(surface->EglWindow);
        surface->EglWindow = nullptr;
    }
    m_gl.reset();
}

void CHost::SwapFirst()
{
    for (auto& surface : m_surfaces) {
        if (!surface->GlSurface) continue;
        m_gl->SwapBuffers(surface->GlSurface);
        return;
    }
}

// --- registry and outputs ---------------------------------------------------

void CHost::OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version)
{
    CHost& host = *static_cast<CHost*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // A bind must not ask for more than the compositor offers, and the cap at 4 keeps out
        // later versions that this code does not handle. An offer of 6 binds 4, an offer of 3
        // binds 3. The other capped binds below work the same way.
        host.m_compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        host.m_wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(host.m_wmBase, &WmBaseListener, &host);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !host.m_seat) {
        // Only the first seat is used; the test for a null m_seat passes over further ones.
        host.m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
        wl_seat_add_listener(host.m_seat, &SeatListener, &host);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        host.AddOutput(name, version);
    }
}

// Called from OnGlobal, both during Connect and later when a monitor is plugged in. During Connect
// m_fullScreen is still false, so no surface is made here and Run makes them once the lock is
// taken.
void CHost::AddOutput(std::uint32_t name, std::uint32_t version)
{
    auto output = std::make_unique<SOutput>();
    output->Host = this;
    output->Name = name;
    output->Output = static_cast<wl_output*>(
        wl_registry_bind(m_registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
    // The listener gets the address of the SOutput itself, which stays the same when the
    // unique_ptr moves into the list below.
    wl_output_add_listener(output->Output, &OutputListener, output.get());
    SOutput* added = output.get();
    m_outputs.push_back(std::move(output));
    // An output that comes while the saver runs full screen gets its surface.
    if (m_fullScreen && !m_surfaces.empty()) CreateSurface(added);
}

// Global names are shared by all interfaces, so a name that matches no output belongs to something
// else and is ignored.
void CHost::OnGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    CHost& host = *static_cast<CHost*>(data);
    for (auto it = host.m_outputs.begin(); it != host.m_outputs.end(); ++it) {
        SOutput* output = it->get();
        if (output->Name != name) continue;
        // Collected first and destroyed afterwards, because DestroySurface removes entries from
        // the list this loop walks.
        std::vector<SSurface*> gone;
        for (auto& surface : host.m_surfaces) {
            if (surface->Output == output) gone.push_back(surface.get());
            // Done for each surface, not just those about to go: a window may have entered this
            // output, and ApplyConfigure would otherwise read the scale of a freed object.
            surface->Entered.erase(std::remove(surface->Entered.begin(), surface->Entered.end(), output),
                                   surface->Entered.end());
        }
        for (SSurface* surface : gone) host.DestroySurface(surface);
        wl_output_destroy(output->Output);
        // This invalidates the iterator, so the function must return without going round the loop
        // again.
        host.m_outputs.erase(it);
        // Full screen with no output left: nothing to show, the saver ends.
        if (host.m_fullScreen && host.m_surfaces.empty()) host.m_quit = true;
        return;
    }
}

void CHost::OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }

void CHost::OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                             std::int32_t, const char*, const char*, std::int32_t)
{
    SOutput& output = *static_cast<SOutput*>(data);
    output.X = x;
    output.Y = y;
}

void CHost::OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                         std::int32_t)
{
    SOutput& output = *static_cast<SOutput*>(data);
    // A compositor may also list modes that are not in use; those must not overwrite the size of
    // the current one.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output.ModeWidth = width;
        output.ModeHeight = height;
    }
}

void CHost::OnOutputScale(void* data, wl_output*, std::int32_t factor)
{
    // Keeps the scale a usable divisor and bounds the buffer size: a factor of 0 becomes 1, and 20
    // becomes 16.
    static_cast<SOutput*>(data)->Scale = std::clamp(factor, 1, 16);
}

// Geometry, mode and scale arrive as separate events and are only stored; this event closes the
// group, so the surfaces are updated once with a consistent set.
void CHost::OnOutputDone(void* data, wl_output*)
{
    SOutput& output = *static_cast<SOutput*>(data);
    // A new scale applies to the surfaces on the output.
    for (auto& surface : output.Host->m_surfaces) {
        const bool on = surface->Output == &output ||
                        std::find(surface->Entered.begin(), surface->Entered.end(), &output) != surface->Entered.end();
        if (on && surface->Configured) output.Host->ApplyConfigure(*surface);
    }
}

SOutput* CHost::Find(wl_output* output)
{
    for (auto& o : m_outputs)
        if (o->Output == output) return o.get();
    return nullptr;
}

SSurface* CHost::Find(wl_surface* surface)
{
    for (auto& s : m_surfaces)
        if (s->Surface == surface) return s.get();
    return nullptr;
}

// --- surfaces ---------------------------------------------------------------

SSurface* CHost::CreateSurface(SOutput* output)
{
    auto surface = std::make_unique<SSurface>();
    surface->Host = this;
    surface->Output = output;
    surface->Surface = wl_compositor_create_surface(m_compositor);
    wl_surface_add_listener(surface->Surface, &SurfaceListener, surface.get());
    surface->XdgSurface = xdg_wm_base_get_xdg_surface(m_wmBase, surface->Surface);
    xdg_surface_add_listener(surface->XdgSurface, &XdgSurfaceListener, surface.get());
    surface->Toplevel = xdg_surface_get_toplevel(surface->XdgSurface);
    xdg_toplevel_add_listener(surface->Toplevel, &ToplevelListener, surface.get());
    xdg_toplevel_set_app_id(surface->Toplevel, "zelmora");
    if (m_fullScreen) {
        xdg_toplevel_set_title(surface->Toplevel, "Screen Saver");
        xdg_toplevel_set_fullscreen(surface->Toplevel, output ? output->Output : nullptr);
    } else {
        xdg_toplevel_set_title(surface->Toplevel, "Zelmora");
    }
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(surface->Surface);
    SSurface* created = surface.get();
    m_surfaces.push_back(std::move(surface));
    return created;
}

// Frees the surface as well as its Wayland objects, so the caller's pointer is dead afterwards.
// The OpenGL surface goes before its EGL window, and xdg-shell demands the role objects in this
// order: toplevel, xdg_surface, then wl_surface.
void CHost::DestroySurface(SSurface* surface)
{
    if (m_pointerSurface == surface) m_pointerSurface = nullptr;
    if (m_gl) m_gl->DestroySurface(surface->GlSurface);
    if (surface->EglWindow) wl_egl_window_destroy(surface->EglWindow);
    xdg_toplevel_destroy(surface->Toplevel);
    xdg_surface_destroy(surface->XdgSurface);
    wl_surface_destroy(surface->Surface);
    // Compares addresses only; the removal itself frees the object.
    m_surfaces.remove_if([surface](const std::unique_ptr<SSurface>& s) { return s.get() == surface; });
    // The context's current surface may have gone: bind another.
    if (m_gl) {
        for (auto& s : m_surfaces)
            if (s->GlSurface) {
                // Keeps a context bound for OpenGL calls made before Tick next binds a surface. If
                // no drawable surface is left, nothing is bound here.
                m_gl->MakeCurrent(s->GlSurface);
                break;
            }
    }
}

void CHost::OnSurfaceEnter(void* data, wl_surface*, wl_output* output)
{
    SSurface& surface = *static_cast<SSurface*>(data);
    SOutput* entered = surface.Host->Find(output);
    if (!entered) return;
    surface.Entered.push_back(entered);
    // Entering a denser output can raise a window's scale, so the buffer size is worked out again.
    // Before the first configure there is nothing to update, as that configure will read Entered.
    if (surface.Configured) surface.Host->ApplyConfigure(surface);
}

void CHost::OnSurfaceLeave(void* data, wl_surface*, wl_output* output)
{
    SSurface& surface = *static_cast<SSurface*>(data);
    SOutput* left = surface.Host->Find(output);
    // An output that is already gone gives null from Find. Entered never holds null, so nothing is
    // erased then.
    auto it = std::find(surface.Entered.begin(), surface.Entered.end(), left);
    if (it != surface.Entered.end()) surface.Entered.erase(it);
    if (surface.Configured) surface.Host->ApplyConfigure(surface);
}

void CHost::OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    SSurface& surface = *static_cast<SSurface*>(data);
    // Not applied here: the xdg_surface configure that follows ends the sequence, and only then do
    // the values count together.
    surface.PendingWidth = width;
    surface.PendingHeight = height;
}

void CHost::OnToplevelClose(void* data, xdg_toplevel*)
{
    static_cast<SSurface*>(data)->Host->Input({EInputEvent::CloseRequest, 0, 0});
}

void CHost::OnXdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial)
{
    SSurface& surface = *static_cast<SSurface*>(data);
    // The acknowledgement has to precede the commit that shows the new size. That commit comes
    // with a later buffer swap, so acknowledging before applying keeps the order right.
    xdg_surface_ack_configure(xdgSurface, serial);
    surface.Host->ApplyConfigure(surface);
}

// The size the compositor asked for (or ours when it leaves it to us), the
// scale of the output, and the EGL window to match.
void CHost::ApplyConfigure(SSurface& surface)
{
    // Also runs for scale changes with no new configure, so the last pending size is used again.
    // An output of 3840 by 2160 at scale 2 that leaves the size open gives 1920 by 1080 units
    // here, and an EGL window of 3840 by 2160 pixels below.
    int width = surface.PendingWidth, height = surface.PendingHeight;
    int scale = 1;
    if (surface.Output) {
        scale = surface.Output->Scale;
    } else {
        // A window that spans outputs takes the largest scale among them: on outputs of scale 1
        // and 2 it draws at 2, and the compositor shrinks it on the first.
        for (const SOutput* output : surface.Entered) scale = std::max(scale, output->Scale);
    }
    if (width <= 0 || height <= 0) {
        // When the choice is left to the client, a size already in use wins over the defaults, so
        // a mere scale change does not make the window jump back to its starting size.
        if (surface.Width > 0 && surface.Height > 0) {
            width = surface.Width;
            height = surface.Height;
        } else if (m_fullScreen && surface.Output && surface.Output->ModeWidth > 0) {
            width = surface.Output->ModeWidth / scale;
            height = surface.Output->ModeHeight / scale;
        } else {
            width = m_commandLine.Width > 0 ? m_commandLine.Width : 800;
            height = m_commandLine.Height > 0 ? m_commandLine.Height : 600;
        }
    }
    // Keeps both sides at 1 or more, even where the mode divided by the scale rounds down to 0.
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    // True on the first call, since the width starts at 0 and the clamped one is at least 1. That
    // is how the opaque region is set the first time.
    const bool changed = width != surface.Width || height != surface.Height || scale != surface.Scale;
    surface.Width = width;
    surface.Height = height;
    surface.Scale = scale;
    surface.Configured = true;
    // Sharp on a scaled output: buffers of the output's pixels.
    wl_surface_set_buffer_scale(surface.Surface, scale);
    // Opaque whatever the alpha the renderer leaves in the buffer (blending
    // writes it; EGL may offer only configurations with alpha).
    if (changed) {
        // The region is in surface units, not pixels, so it is not multiplied by the scale. The
        // compositor copies it on the request, so it can be destroyed at once.
        wl_region* opaque = wl_compositor_create_region(m_compositor);
        wl_region_add(opaque, 0, 0, width, height);
        wl_surface_set_opaque_region(surface.Surface, opaque);
        wl_region_destroy(opaque);
    }
    if (surface.EglWindow) {
        // The resize takes buffer pixels and takes effect with the next frame drawn, so there is
        // no need to remake the OpenGL surface.
        if (changed) wl_egl_window_resize(surface.EglWindow, width * scale, height * scale, 0, 0);
    } else if (m_gl) {
        MakeGlSurface(surface);
    }
}

// Needs m_gl and an applied size, which its two callers check or set first. On failure GlSurface
// stays null and the surface is passed over when drawing; DestroySurface and DeleteContext still
// release an EGL window that was made.
void CHost::MakeGlSurface(SSurface& surface)
{
    if (surface.GlSurface) return;
    surface.EglWindow = wl_egl_window_create(surface.Surface, surface.Width * surface.Scale,
                                             surface.Height * surface.Scale);
    if (!surface.EglWindow) return;
    surface.GlSurface = m_gl->CreateSurface(surface.EglWindow, m_glError);
}

// --- input ------------------------------------------------------------------

void CHost::Input(const SInputEvent& event)
{
    if (event.Kind == EInputEvent::CloseRequest) {
        m_quit = true;
        return;
    }
    if (m_fullScreen && m_endingRule.Ends(event)) m_quit = true;
}

// The pointer's position in the compositor's space: a full-screen surface
// starts where its output does.
void CHost::PointerAt(wl_fixed_t x, wl_fixed_t y, bool arrived)
{
    // Wayland gives positions relative to the surface. Adding the output's origin makes them
    // comparable across surfaces: x 10.5 on an output at 1920 becomes 1930, as wl_fixed_to_int
    // drops the fraction. Without this, crossing to the next monitor would look like a jump from
    // 1919 back to 0.
    int originX = 0, originY = 0;
    if (m_pointerSurface && m_pointerSurface->Output) {
        originX = m_pointerSurface->Output->X;
        originY = m_pointerSurface->Output->Y;
    }
    // An enter event counts as an arrival only while the rule has no starting point yet. A later
    // enter, such as crossing to another output's surface, is reported as a move.
    const EInputEvent kind =
        arrived && !m_endingRule.HasPointerStart() ? EInputEvent::PointerArrived : EInputEvent::PointerMoved;
    Input({kind, originX + wl_fixed_to_int(x), originY + wl_fixed_to_int(y)});
}

// Sent again whenever devices come or go, with the full set of capabilities each time. Comparing
// it with the objects held makes a repeated event harmless and lets a mouse plugged in later work.
void CHost::OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    CHost& host = *static_cast<CHost*>(data);
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !host.m_pointer) {
        host.m_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(host.m_pointer, &PointerListener, &host);
    } else if (!pointer && host.m_pointer) {
        wl_pointer_destroy(host.m_pointer);
        host.m_pointer = nullptr;
        // No leave event will come from a destroyed pointer, so its surface is forgotten here.
        host.m_pointerSurface = nullptr;
    }
    if (keyboard && !host.m_keyboard) {
        host.m_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(host.m_keyboard, &KeyboardListener, &host);
    } else if (!keyboard && host.m_keyboard) {
        wl_keyboard_destroy(host.m_keyboard);
        host.m_keyboard = nullptr;
    }
}

void CHost::OnPointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                           wl_fixed_t x, wl_fixed_t y)
{
    CHost& host = *static_cast<CHost*>(data);
    // Must be set before PointerAt, which takes the output's origin from it.
    host.m_pointerSurface = host.Find(surface);
    // No cursor over the full-screen saver.
    if (host.m_fullScreen) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    host.PointerAt(x, y, true);
}

void CHost::OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
{
    static_cast<CHost*>(data)->m_pointerSurface = nullptr;
}

void CHost::OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    static_cast<CHost*>(data)->PointerAt(x, y, false);
}

void CHost::OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                            std::uint32_t state)
{
    // Only the press counts, so letting go of a button held down when the saver started does not
    // end it.
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<CHost*>(data)->Input({EInputEvent::Button, 0, 0});
}

void CHost::OnPointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t)
{
    static_cast<CHost*>(data)->Input({EInputEvent::Wheel, 0, 0});
}

void CHost::OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    // The saver needs no key names; the descriptor must not leak.
    close(fd);
}

void CHost::OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state)
{
    // Only a press: the release of the key that started the saver must not end it.
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<CHost*>(data)->Input({EInputEvent::Key, 0, 0});
}

// --- the loop ---------------------------------------------------------------

CHost::~CHost()
{
    // Without a display no proxies exist, so only the lock could need closing.
    if (!m_display) {
        if (m_lockFd >= 0) close(m_lockFd);
        return;
    }
    // The connection goes last, since each destroy call needs it. The context goes before the
    // surfaces it draws on, and the surfaces before the outputs they point to. The loop below ends
    // because DestroySurface takes the front entry out of the list.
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
    // Closed after the surfaces are gone, so a second saver cannot get the lock while this one is
    // still on the screen.
    if (m_lockFd >= 0) close(m_lockFd);
}

// Returns false only when there is no connection; missing interfaces show as null members, which
// Run checks.
bool CHost::Connect()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    // The globals, then the outputs' and the seat's first events.
    wl_display_roundtrip(m_display);
    // The first round trip brings the globals, and OnGlobal binds them. Their own events (modes,
    // scales, seat capabilities) answer those binds and need a second trip before Run can rely on
    // them.
    wl_display_roundtrip(m_display);
    return true;
}

// One full-screen saver per user and Wayland display: a lock in the runtime
// folder, which ends with its process.
bool CHost::TakeFullScreenLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // With no runtime folder there is nowhere to put the lock, and the saver runs without one.
    if (!runtime || !*runtime) return true;
    std::string display = name && *name ? name : "wayland-0";
    // WAYLAND_DISPLAY may be an absolute path, and a slash would point into another folder:
    // "/run/wayland-1" becomes "_run_wayland-1".
    std::replace(display.begin(), display.end(), '/', '_');
    const std::string path = std::string(runtime) + "/zelmora-saver-" + display + ".lock";
    // Closing on exec keeps a child process from inheriting the descriptor and with it the lock.
    // The file stays behind afterwards, which does no harm because the lock counts and not the
    // file's existence.
    m_lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) return true;  // no lock to be had: run anyway
    // Does not wait: a lock held by another saver gives false at once, and Run then ends with 0.
    return flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
}

// Waits up to timeoutMilliseconds (-1: for ever) for events and dispatches
// them; false when the connection broke.
bool CHost::Dispatch(int timeoutMilliseconds)
{
    // Preparing a read fails while events are still queued. They are dispatched first, as poll
    // watches only the socket and could otherwise sleep with work waiting in the queue.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) return false;
    }
    // Requests must leave before the wait, or the compositor would have nothing to answer. EAGAIN
    // only means that the socket is full for now; the rest goes with a later flush. A prepared
    // read must end in a read or a cancel, so each way out below does one of them.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        return false;
    }
    // The signal descriptor is polled too, so that an ending signal wakes even an endless wait.
    // Without one only the first entry is passed; revents starts at 0, so the second then reads as
    // quiet, and so do both when poll itself fails.
    pollfd fds[2] = {{wl_display_get_fd(m_display), POLLIN, 0}, {EndingSignalDescriptor(), POLLIN, 0}};
    poll(fds, EndingSignalDescriptor() >= 0 ? 2 : 1, timeoutMilliseconds);
    if (fds[0].revents & POLLIN) {
        if (wl_display_read_events(m_display) < 0) return false;
    } else {
        wl_display_cancel_read(m_display);
    }
    if (fds[1].revents & POLLIN) DrainEndingSignals();
    if (wl_display_dispatch_pending(m_display) < 0) return false;
    // A hang-up is judged only after the events that came with it have been read and dispatched.
    return !(fds[0].revents & (POLLERR | POLLHUP)) && wl_display_get_error(m_display) == 0;
}

// Until every surface is configured; after the time, those that are do.
bool CHost::WaitForConfigures()
{
    const Clock::time_point deadline = Clock::now() + ConfigureTimeout;
    for (;;) {
        // Starts false for an empty list, so having no surfaces never passes for having them all
        // configured.
        bool all = !m_surfaces.empty(), any = false;
        for (const auto& surface : m_surfaces) {
            all = all && surface->Configured;
            any = any || surface->Configured;
        }
        if (all) return true;
        if (EndingSignalArrived() || m_quit) return false;
        // With two outputs and one configured in time the saver starts on that one; the other
        // joins through ApplyConfigure if its configure comes later.
        if (Clock::now() >= deadline) return any;
        // Short waits, so that the deadline is noticed even when no event arrives.
        if (!Dispatch(100)) {
            m_lost = true;
            return false;
        }
    }
}

// Asked during long work inside a tick (a download): true when the saver
// should end now.
bool CHost::ShouldEnd()
{
    if (EndingSignalArrived()) m_quit = true;
    // A timeout of 0 only picks up what is already there, so a key press is noticed without
    // holding up the work. After m_quit is set nothing more is dispatched.
    if (!m_quit && !Dispatch(0)) {
        m_lost = true;
        m_quit = true;
    }
    return m_quit;
}

// One tick: the system moves once and every surface shows it.
void CHost::Tick()
{
    // Outside the loop on purpose: inside it, two monitors would make the system run at twice the
    // speed. It also comes before the list is walked, so surfaces that change during its long work
    // do not disturb the walk.
    AdvanceTick();
    for (auto& surface : m_surfaces) {
        // The one context serves every surface in turn, so it must be bound to this surface before
        // drawing. A surface that cannot be bound is skipped for this tick and the others still
        // draw.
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

// Alternates between a due tick and waiting for events until the next one. Events are dispatched
// on each pass, even when ticks take longer than their period, so input always gets its turn.
void CHost::Loop()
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
            // Counted from the start of the tick, so drawing time is part of the period. With a
            // period of 33 ms, a tick that took 10 leaves 23 to wait; one that took 50 makes the
            // next due at once, and the missed time is not made up with a burst of ticks.
            nextTick = std::max(now + std::chrono::milliseconds(m_window.TimerPeriod), Clock::now());
            if (m_commandLine.ShowFps) {
                ++fpsFrames;
                const double seconds = std::chrono::duration<double>(Clock::now() - fpsStart).count();
                // Divides by the time that really passed, not by one second: 31 frames in 1.02
                // seconds print 30.4.
                if (seconds >= 1.0) {
                    std::fprintf(stderr, "zelmora: %.1f frames per second\n", fpsFrames / seconds);
                    fpsFrames = 0;
                    fpsStart = Clock::now();
                }
            }
        }
        // With the timer off there is nothing to wake for but events and signals, so the wait has
        // no limit.
        int timeout = -1;
        if (m_window.TimerOn) {
            // Rounded up, because poll counts whole milliseconds: 0.3 ms left would round down to
            // 0 and spin until the tick is due. A time already past gives a negative number, which
            // becomes 0 below, since -1 would mean waiting for ever.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, wait));
        }
        if (!Dispatch(timeout)) {
            m_lost = true;
            break;
        }
    }
}

// Sets connected before anything else can fail, so the caller can tell a missing display from a
// later failure that also returns 1. An end by signal or by input returns 0.
int CHost::Run(bool& connected)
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
    // Taken before any surface is created, so a second saver ends without showing anything.
    if (m_fullScreen && !TakeFullScreenLock()) {
        std::fputs("zelmora: a full-screen saver already runs on this display\n", stderr);
        return 0;
    }
    if (m_fullScreen && !m_outputs.empty()) {
        // One surface per output, each showing the whole system.
        std::vector<SOutput*> outputs;
        for (auto& output : m_outputs) outputs.push_back(output.get());
        for (SOutput* output : outputs) CreateSurface(output);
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

    // The callback holds this host in a global object, so it has to be cleared on each way out
    // from here on, before the host is destroyed. It stays set during Destroy, so long work there
    // can still be cut short.
    g_ArchiveHttpOptions.ShouldAbort = [this] { return ShouldEnd(); };
    // The context is created during this call, through CreateRenderingContext, which is why m_gl
    // is checked right after it. The surfaces were configured before, so CreateContext has at
    // least one to bind.
    ScreenSaverProc(m_window, ESaverMessage::Create);
    if (!m_gl) {
        std::fprintf(stderr, "zelmora: no OpenGL context: %s\n", m_glError.c_str());
        // Create has already run, so its counterpart is sent even though there is no context.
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

}  // namespace

// The host lives only for this call, so its destructor has closed the connection and the lock by
// the time the result reaches the caller.
int RunWaylandSaverHost(const SCommandLine& commandLine, bool& connected)
{
    CHost host(commandLine);
    return host.Run(connected);
}
