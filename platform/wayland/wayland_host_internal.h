// The Wayland host's parts, shared by its files: the outputs and the
// registry (wayland_outputs.cpp), the surfaces and their configures
// (wayland_surfaces.cpp), the seat's input (wayland_seat.cpp) and the event
// loop with the run (wayland_host.cpp). Private to platform/wayland.
#pragma once

#include "platform/posix/command_line.h"
#include "platform/wayland/wayland_gl_context.h"
#include "saver/frame_driver.h"
#include "saver/input_ending.h"
#include "saver/saver_window.h"

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

#include <cstdint>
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
    int X = 0, Y = 0;                   // position in the compositor's space
    int ModeWidth = 0, ModeHeight = 0;  // the current mode, in pixels
    int Scale = 1;
};

struct SWaylandSurface {
    CWaylandHost* Host = nullptr;
    SWaylandOutput* Output = nullptr;  // full screen: the output it covers
    wl_surface* Surface = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wl_egl_window* EglWindow = nullptr;
    void* GlSurface = nullptr;
    int Width = 0, Height = 0;                // in the compositor's units, as applied
    int PendingWidth = 0, PendingHeight = 0;  // from the last toplevel configure
    int Scale = 1;                            // buffer pixels per unit
    bool Configured = false;
    std::vector<SWaylandOutput*> Entered;  // the outputs the surface is on (a window's scale)

    SViewportRect BufferRect() const { return {0, 0, Width * Scale, Height * Scale}; }
};

// The saver window as the window procedure sees it: the host's surfaces.
class CWaylandSaverWindow : public CSaverWindow {
public:
    explicit CWaylandSaverWindow(CWaylandHost& host) : m_host(host) {}
    SViewportRect GetClientRect() override;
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
    void BindSeat(std::uint32_t name, std::uint32_t version);
    SWaylandSurface* CreateSurface(SWaylandOutput* output);
    void DestroySurface(SWaylandSurface* surface);
    void ApplyConfigure(SWaylandSurface& surface);
    void MakeGlSurface(SWaylandSurface& surface);
    SWaylandSurface* Find(wl_surface* surface);
    SWaylandOutput* Find(wl_output* output);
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
    bool m_quit = false;
    bool m_lost = false;  // the connection to the compositor broke
    int m_lockFd = -1;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    std::list<std::unique_ptr<SWaylandOutput>> m_outputs;
    std::list<std::unique_ptr<SWaylandSurface>> m_surfaces;
    std::unique_ptr<CWaylandGlContext> m_gl;
    std::string m_glError;

    SWaylandSurface* m_pointerSurface = nullptr;
    CInputEndingRule m_endingRule;
    // ZELMORA_CHECK_GL set (and not 0): every frame's OpenGL errors go to
    // standard error before the buffers swap.
    const bool m_checkGlErrors = [] {
        const char* value = std::getenv("ZELMORA_CHECK_GL");
        return value != nullptr && *value != '\0' && std::string(value) != "0";
    }();
};
