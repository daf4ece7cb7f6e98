// The Wayland host's parts, shared by its files: the outputs and the
// registry (wayland_outputs.cpp), the surfaces and their configures
// (wayland_surfaces.cpp), the seat's input (wayland_seat.cpp) and the event
// loop with the run (wayland_host.cpp). Private to platform/wayland.
//
// Full screen and the wallpaper have one surface per output: a layer-shell
// surface (overlay, or background for the wallpaper) where the compositor
// offers zwlr_layer_shell_v1, else (full screen only) an xdg-shell toplevel
// asked to be full screen once the compositor has configured it. A window is
// one toplevel. Each surface is drawn when the compositor has asked for its
// next frame (wl_surface.frame); a surface that has not been asked for one
// in a while is not seen (FramePacing), so a sleeping or covered output
// costs nothing.
#pragma once

#include "platform/posix/command_line.h"
#include "platform/wayland/wayland_buffer_size.h"
#include "platform/wayland/wayland_gl_context.h"
#include "platform/wayland/wayland_input.h"
#include "saver/display_scale.h"
#include "saver/frame_driver.h"
#include "saver/input_ending.h"
#include "saver/saver_window.h"

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CWaylandHost;

struct SWaylandOutput {
    CWaylandHost* Host = nullptr;
    wl_output* Output = nullptr;
    std::uint32_t Name = 0;             // the registry's name of the global
    int X = 0, Y = 0;                   // position in the compositor's space (wl_output.geometry)
    // Its place in the compositor's logical coordinates (xdg-output), where
    // offered: wlroots compositors say 0, 0 for every wl_output.
    zxdg_output_v1* XdgOutput = nullptr;
    bool HasLogicalPosition = false;
    int LogicalX = 0, LogicalY = 0;
    int ModeWidth = 0, ModeHeight = 0;  // the current mode, in pixels
    int Scale = 1;                      // wl_output.scale
};

struct SWaylandSurface {
    CWaylandHost* Host = nullptr;
    // Full screen and wallpaper: the output it covers; once the compositor
    // has said which output the surface entered, that one.
    SWaylandOutput* Output = nullptr;
    wl_surface* Surface = nullptr;
    zwlr_layer_surface_v1* LayerSurface = nullptr;  // or the xdg-shell pair:
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wp_fractional_scale_v1* FractionalScale = nullptr;  // with Viewport, where offered
    wp_viewport* Viewport = nullptr;
    wl_egl_window* EglWindow = nullptr;
    void* GlSurface = nullptr;
    int PendingWidth = 0, PendingHeight = 0;  // from the last configure; 0: ours to choose
    int Scale120 = 0;                         // the compositor's preferred fractional scale; 0: none yet
    SWaylandSize Size;                        // as applied
    bool Configured = false;                  // drawable: the compositor has configured it
    // An xdg-shell full-screen surface: full screen asked for (after the
    // first configure), and when.
    bool FullScreenAsked = false;
    std::chrono::steady_clock::time_point FullScreenAskedAt;
    bool Closed = false;  // the compositor closed it: destroyed by the loop
    // Frame pacing: the callback of the frame last drawn; ready when the
    // compositor wants the next one.
    wl_callback* FrameCallback = nullptr;
    bool FrameReady = true;
    std::chrono::steady_clock::time_point LastFrameDone;  // when the compositor last asked
    bool Seen = true;  // as told to FramePacing
    std::vector<SWaylandOutput*> Entered;  // the outputs the surface is on
    // Its buffer was drawn all black (no picture falls on its part) and has
    // kept its size since: nothing to draw again.
    bool ShowsBlack = false;

    SViewportRect BufferRect() const { return {0, 0, Size.BufferWidth, Size.BufferHeight}; }
};

// The saver window as the window procedure sees it: the host's surfaces.
class CWaylandSaverWindow : public CSaverWindow {
public:
    explicit CWaylandSaverWindow(CWaylandHost& host) : m_host(host) {}
    SViewportRect GetClientRect() override;
    std::vector<SViewportRect> GetMonitorRects() override;
    double GetScaleAt(const SViewportRect& rect) override;
    void CreateRenderingContext() override;
    void DeleteRenderingContext() override;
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
    CWaylandHost& m_host;
};

class CWaylandHost {
public:
    explicit CWaylandHost(const SCommandLine& commandLine) : m_commandLine(commandLine), m_window(*this) {}
    ~CWaylandHost();
    int Run(bool& connected);

    // For the saver window: the layout of the surfaces (saver/viewport_layout.h)
    // in the compositor's logical coordinates, moved so that the outputs'
    // top-left corner is the origin.
    SViewportRect LayoutRect() const;
    std::vector<SViewportRect> MonitorRects() const;
    double ScaleAt(const SViewportRect& rect);
    void CreateContext();
    void DeleteContext();
    void SwapFirst();
    struct SLaidOut {
        const SWaylandSurface* Surface;
        SViewportRect Part;
    };
    std::vector<SLaidOut> LaidOut() const;
    // The part of the layout a configured surface shows, in the
    // compositor's coordinates: its output's rectangle (position and logical
    // size) full screen, its own size in a window.
    SViewportRect PartOf(const SWaylandSurface& surface) const;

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
    static void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y);
    static void OnSurfaceEnter(void* data, wl_surface*, wl_output* output);
    static void OnSurfaceLeave(void* data, wl_surface*, wl_output* output);
    static void OnXdgSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                    wl_array* states);
    static void OnToplevelClose(void* data, xdg_toplevel*);
    static void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                                 std::uint32_t height);
    static void OnLayerClosed(void* data, zwlr_layer_surface_v1*);
    static void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120);
    static void OnFrameDone(void* data, wl_callback* callback, std::uint32_t);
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
    static void OnTouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
                            wl_fixed_t, wl_fixed_t);

private:
    bool Connect();
    bool TakeLock();
    void AddOutput(std::uint32_t name, std::uint32_t version);
    void AskLogicalPlace(SWaylandOutput& output);
    void BindSeat(std::uint32_t name, std::uint32_t version);
    SWaylandSurface* CreateSurface(SWaylandOutput* output);
    void MakeLayerSurface(SWaylandSurface& surface);
    void MakeToplevel(SWaylandSurface& surface);
    void DestroySurface(SWaylandSurface* surface);
    void DestroyClosedSurfaces();
    void ApplyConfigure(SWaylandSurface& surface);
    void AskForFullScreen(SWaylandSurface& surface);
    void SpreadOverOutputs();
    void MakeGlSurface(SWaylandSurface& surface);
    bool DrawSurface(SWaylandSurface& surface);
    SWaylandSurface* Find(wl_surface* surface);
    SWaylandOutput* Find(wl_output* output);
    void Input(const SWaylandInput& input);
    void PointerAt(wl_fixed_t x, wl_fixed_t y, EWaylandInput kind);
    bool WaitForConfigures();
    bool Dispatch(int timeoutMilliseconds);
    std::chrono::steady_clock::time_point FollowFrames(std::chrono::steady_clock::time_point now);
    void FollowPower(std::chrono::steady_clock::time_point now);
    void FollowLayout();
    bool Tick();
    void Loop();

    const SCommandLine& m_commandLine;
    CWaylandSaverWindow m_window;
    bool m_perOutput = false;    // full screen or the wallpaper: a surface on every output
    bool m_endsOnInput = false;  // full screen
    bool m_wallpaper = false;
    bool m_quit = false;
    bool m_lost = false;  // the connection to the compositor broke
    int m_lockFd = -1;
    std::string m_activationToken;  // XDG_ACTIVATION_TOKEN, taken from the environment
    // The connection was handed over (WAYLAND_SOCKET: a locker running us
    // on its own nested display): private to us, so no lock is needed.
    bool m_handedConnection = false;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    xdg_activation_v1* m_activation = nullptr;
    wp_fractional_scale_manager_v1* m_fractionalScales = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    zxdg_output_manager_v1* m_xdgOutputs = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    wl_touch* m_touch = nullptr;
    std::list<std::unique_ptr<SWaylandOutput>> m_outputs;
    std::list<std::unique_ptr<SWaylandSurface>> m_surfaces;
    std::unique_ptr<CWaylandGlContext> m_gl;
    std::string m_glError;
    std::chrono::steady_clock::time_point m_nextPowerCheck;
    // The layout the frame driver was last told of (FollowLayout): the
    // parts and their surfaces' scales.
    std::vector<SViewportRect> m_toldParts;
    std::vector<double> m_toldScales;

    // What each surface is drawn at: its output's scale (buffer pixels per
    // surface unit), or ZELMORA_SCALE. The pointer's positions are in
    // surface units already, so the ending rule keeps its 4 logical pixels
    // whatever the scale.
    CDisplayScales m_scales{std::getenv("ZELMORA_SCALE"),
                            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }};
    SWaylandSurface* m_pointerSurface = nullptr;
    CInputEndingRule m_endingRule;
    // ZELMORA_CHECK_GL set (and not 0): every frame's OpenGL errors go to
    // standard error before the buffers swap.
    const bool m_checkGlErrors = [] {
        const char* value = std::getenv("ZELMORA_CHECK_GL");
        return value != nullptr && *value != '\0' && std::string(value) != "0";
    }();
};
