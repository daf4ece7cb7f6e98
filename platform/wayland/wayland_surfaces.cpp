// The Wayland host's surfaces: a layer surface (or, without layer shell, an
// xdg-shell full-screen toplevel) per output, or one window; their
// configures, sizes and scales, the frames the compositor asks for, and the
// EGL windows the one OpenGL context draws into.
#include "platform/wayland/wayland_host_internal.h"

#include <wayland-egl.h>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

const wl_surface_listener SurfaceListener = {CWaylandHost::OnSurfaceEnter, CWaylandHost::OnSurfaceLeave};
const zwlr_layer_surface_v1_listener LayerListener = {CWaylandHost::OnLayerConfigure, CWaylandHost::OnLayerClosed};
const wp_fractional_scale_v1_listener FractionalScaleListener = {CWaylandHost::OnPreferredScale};
const wl_callback_listener FrameListener = {CWaylandHost::OnFrameDone};
const xdg_surface_listener XdgSurfaceListener = {CWaylandHost::OnXdgSurfaceConfigure};
const xdg_toplevel_listener ToplevelListener = {
    .configure = CWaylandHost::OnToplevelConfigure,
    .close = CWaylandHost::OnToplevelClose,
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

}  // namespace

// --- the saver window -------------------------------------------------------

SViewportRect CWaylandSaverWindow::GetClientRect() { return m_host.LayoutRect(); }
std::vector<SViewportRect> CWaylandSaverWindow::GetMonitorRects() { return m_host.MonitorRects(); }
double CWaylandSaverWindow::GetScaleAt(const SViewportRect& rect) { return m_host.ScaleAt(rect); }
void CWaylandSaverWindow::CreateRenderingContext() { m_host.CreateContext(); }
void CWaylandSaverWindow::DeleteRenderingContext() { m_host.DeleteContext(); }
void CWaylandSaverWindow::SwapBuffers() { m_host.SwapFirst(); }

namespace {

// Output positions beyond this (a compositor's nonsense) are clamped, so
// that no sum of positions and sides overflows.
constexpr int MaxLayoutPosition = 1 << 20;

}  // namespace

// In the compositor's coordinates, before the layout's origin is taken off.
SViewportRect CWaylandHost::PartOf(const SWaylandSurface& surface) const
{
    SViewportRect part{0, 0, surface.Size.Width, surface.Size.Height};
    if (m_perOutput && surface.Output) {
        const SWaylandOutput& output = *surface.Output;
        const int x = std::clamp(output.HasLogicalPosition ? output.LogicalX : output.X, -MaxLayoutPosition, MaxLayoutPosition);
        const int y = std::clamp(output.HasLogicalPosition ? output.LogicalY : output.Y, -MaxLayoutPosition, MaxLayoutPosition);
        part = {x, y, x + surface.Size.Width, y + surface.Size.Height};
    }
    return part;
}

// The configured surfaces with their parts, in the order the outputs were
// advertised (Wayland names no primary output: the first advertised is the
// main one), then any without an output; moved so that the outputs'
// top-left corner is the layout's origin.
std::vector<CWaylandHost::SLaidOut> CWaylandHost::LaidOut() const
{
    std::vector<SLaidOut> laidOut;
    const auto listed = [&laidOut](const SWaylandSurface* surface) {
        for (const SLaidOut& s : laidOut)
            if (s.Surface == surface) return true;
        return false;
    };
    for (const auto& output : m_outputs)
        for (const auto& surface : m_surfaces)
            if (surface->Configured && surface->Output == output.get()) laidOut.push_back({surface.get(), PartOf(*surface)});
    for (const auto& surface : m_surfaces)
        if (surface->Configured && !listed(surface.get())) laidOut.push_back({surface.get(), PartOf(*surface)});
    if (laidOut.empty()) return laidOut;
    int left = laidOut.front().Part.left, top = laidOut.front().Part.top;
    for (const SLaidOut& s : laidOut) {
        left = std::min(left, s.Part.left);
        top = std::min(top, s.Part.top);
    }
    for (SLaidOut& s : laidOut) s.Part = {s.Part.left - left, s.Part.top - top, s.Part.right - left, s.Part.bottom - top};
    return laidOut;
}

std::vector<SViewportRect> CWaylandHost::MonitorRects() const
{
    std::vector<SViewportRect> parts;
    for (const SLaidOut& s : LaidOut()) parts.push_back(s.Part);
    return parts;
}

SViewportRect CWaylandHost::LayoutRect() const
{
    SViewportRect layout{0, 0, 1, 1};
    for (const SLaidOut& s : LaidOut()) {
        layout.right = std::max(layout.right, s.Part.right);
        layout.bottom = std::max(layout.bottom, s.Part.bottom);
    }
    return layout;
}

// The scale of the surface whose part is rect, else of the one that shows
// most of it.
double CWaylandHost::ScaleAt(const SViewportRect& rect)
{
    const std::vector<SLaidOut> laidOut = LaidOut();
    const SWaylandSurface* best = laidOut.empty() ? nullptr : laidOut.front().Surface;
    long long bestArea = 0;
    for (const SLaidOut& s : laidOut) {
        const SViewportRect& p = s.Part;
        const long long w = std::min(p.right, rect.right) - std::max(p.left, rect.left);
        const long long h = std::min(p.bottom, rect.bottom) - std::max(p.top, rect.top);
        const long long area = p == rect ? LLONG_MAX : (w > 0 && h > 0 ? w * h : 0);
        if (area > bestArea) {
            bestArea = area;
            best = s.Surface;
        }
    }
    return m_scales.For(best ? best->Size.Scale : 1);
}

void CWaylandHost::CreateContext()
{
    m_gl = CWaylandGlContext::Create(m_display, m_glError);
    if (!m_gl) return;
    for (auto& surface : m_surfaces)
        if (surface->Configured) MakeGlSurface(*surface);
    SWaylandSurface* first = nullptr;
    for (auto& surface : m_surfaces)
        if (surface->GlSurface && !first) first = surface.get();
    if (!first || !m_gl->MakeCurrent(first->GlSurface)) {
        if (m_glError.empty()) m_glError = "cannot make the OpenGL context current on a Wayland surface";
        DeleteContext();
    }
}

void CWaylandHost::DeleteContext()
{
    if (!m_gl) return;
    m_gl->ReleaseCurrent();
    for (auto& surface : m_surfaces) {
        m_gl->DestroySurface(surface->GlSurface);
        surface->GlSurface = nullptr;
        if (surface->EglWindow) wl_egl_window_destroy(surface->EglWindow);
        surface->EglWindow = nullptr;
    }
    m_gl.reset();
}

void CWaylandHost::SwapFirst()
{
    for (auto& surface : m_surfaces) {
        if (!surface->GlSurface) continue;
        m_gl->SwapBuffers(surface->GlSurface);
        return;
    }
}

// --- surfaces ---------------------------------------------------------------

SWaylandSurface* CWaylandHost::CreateSurface(SWaylandOutput* output)
{
    auto surface = std::make_unique<SWaylandSurface>();
    surface->Host = this;
    surface->Output = output;
    surface->Surface = wl_compositor_create_surface(m_compositor);
    wl_surface_add_listener(surface->Surface, &SurfaceListener, surface.get());
    // Buffers of exactly the output's pixels where the compositor can say
    // its fractional scale and map them through a viewport.
    if (m_fractionalScales && m_viewporter) {
        surface->FractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(m_fractionalScales, surface->Surface);
        wp_fractional_scale_v1_add_listener(surface->FractionalScale, &FractionalScaleListener, surface.get());
        surface->Viewport = wp_viewporter_get_viewport(m_viewporter, surface->Surface);
    }
    if (m_perOutput && m_layerShell) MakeLayerSurface(*surface);
    else MakeToplevel(*surface);
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(surface->Surface);
    SWaylandSurface* created = surface.get();
    m_surfaces.push_back(std::move(surface));
    return created;
}

// Full screen: over everything on its output, anchored to every edge, heedless
// of panels' zones, with the keyboard to itself. The wallpaper: behind every
// window, taking neither keys nor pointer (they go to the desktop).
void CWaylandHost::MakeLayerSurface(SWaylandSurface& surface)
{
    const std::uint32_t layer = m_wallpaper ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    surface.LayerSurface = zwlr_layer_shell_v1_get_layer_surface(
        m_layerShell, surface.Surface, surface.Output ? surface.Output->Output : nullptr, layer,
        m_wallpaper ? "zelmora-wallpaper" : "zelmora");
    zwlr_layer_surface_v1_add_listener(surface.LayerSurface, &LayerListener, &surface);
    zwlr_layer_surface_v1_set_size(surface.LayerSurface, 0, 0);
    zwlr_layer_surface_v1_set_anchor(surface.LayerSurface,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(surface.LayerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        surface.LayerSurface, m_wallpaper ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                                          : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    if (m_wallpaper) {
        wl_region* none = wl_compositor_create_region(m_compositor);
        wl_surface_set_input_region(surface.Surface, none);
        wl_region_destroy(none);
    }
}

// A window, or (without layer shell) a full-screen toplevel. Full screen is
// asked for only once the compositor has configured the toplevel: asked
// before the first commit, some compositors put every surface on one output.
void CWaylandHost::MakeToplevel(SWaylandSurface& surface)
{
    surface.XdgSurface = xdg_wm_base_get_xdg_surface(m_wmBase, surface.Surface);
    xdg_surface_add_listener(surface.XdgSurface, &XdgSurfaceListener, &surface);
    surface.Toplevel = xdg_surface_get_toplevel(surface.XdgSurface);
    xdg_toplevel_add_listener(surface.Toplevel, &ToplevelListener, &surface);
    xdg_toplevel_set_app_id(surface.Toplevel, "zelmora");
    xdg_toplevel_set_title(surface.Toplevel, m_endsOnInput ? "Screen Saver" : "Zelmora");
}

void CWaylandHost::DestroySurface(SWaylandSurface* surface)
{
    FramePacing.ForgetSurface(reinterpret_cast<CFramePacing::SurfaceId>(surface));
    if (m_pointerSurface == surface) m_pointerSurface = nullptr;
    if (m_gl) m_gl->DestroySurface(surface->GlSurface);
    if (surface->EglWindow) wl_egl_window_destroy(surface->EglWindow);
    if (surface->FrameCallback) wl_callback_destroy(surface->FrameCallback);
    if (surface->Viewport) wp_viewport_destroy(surface->Viewport);
    if (surface->FractionalScale) wp_fractional_scale_v1_destroy(surface->FractionalScale);
    if (surface->LayerSurface) zwlr_layer_surface_v1_destroy(surface->LayerSurface);
    if (surface->Toplevel) xdg_toplevel_destroy(surface->Toplevel);
    if (surface->XdgSurface) xdg_surface_destroy(surface->XdgSurface);
    wl_surface_destroy(surface->Surface);
    m_surfaces.remove_if([surface](const std::unique_ptr<SWaylandSurface>& s) { return s.get() == surface; });
    // The context's current surface may have gone: bind another.
    if (m_gl) {
        for (auto& s : m_surfaces)
            if (s->GlSurface) {
                m_gl->MakeCurrent(s->GlSurface);
                break;
            }
    }
}

// Surfaces the compositor closed (a layer surface whose output went): gone
// between ticks; with none left per output, the saver ends.
void CWaylandHost::DestroyClosedSurfaces()
{
    bool any = false;
    for (auto it = m_surfaces.begin(); it != m_surfaces.end();) {
        SWaylandSurface* surface = (it++)->get();
        if (!surface->Closed) continue;
        DestroySurface(surface);
        any = true;
    }
    if (any && m_perOutput && m_surfaces.empty()) m_quit = true;
}

void CWaylandHost::OnSurfaceEnter(void* data, wl_surface*, wl_output* output)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    CWaylandHost& host = *surface.Host;
    SWaylandOutput* entered = host.Find(output);
    if (!entered) return;
    surface.Entered.push_back(entered);
    // A full-screen surface covers the output it entered, whatever it asked
    // for: the pointer's origin and the scale are that output's.
    if (host.m_perOutput && surface.Output != entered) {
        surface.Output = entered;
        host.SpreadOverOutputs();
    }
    if (surface.Configured) host.ApplyConfigure(surface);
}

void CWaylandHost::OnSurfaceLeave(void* data, wl_surface*, wl_output* output)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    SWaylandOutput* left = surface.Host->Find(output);
    auto it = std::find(surface.Entered.begin(), surface.Entered.end(), left);
    if (it != surface.Entered.end()) surface.Entered.erase(it);
    if (surface.Configured) surface.Host->ApplyConfigure(surface);
}

// xdg-shell full screen: when the compositor has put two surfaces on one
// output and left another without, the second is asked onto the free one.
void CWaylandHost::SpreadOverOutputs()
{
    if (m_layerShell) return;
    std::vector<SWaylandOutput*> free;
    for (auto& output : m_outputs) {
        bool covered = false;
        for (auto& surface : m_surfaces) covered = covered || surface->Output == output.get();
        if (!covered) free.push_back(output.get());
    }
    for (auto it = m_surfaces.begin(); it != m_surfaces.end() && !free.empty(); ++it) {
        SWaylandSurface& surface = **it;
        if (!surface.Toplevel || !surface.FullScreenAsked || surface.Entered.empty()) continue;
        bool shared = false;
        for (auto other = m_surfaces.begin(); other != it; ++other) shared = shared || (*other)->Output == surface.Output;
        if (!shared) continue;
        surface.Output = free.back();
        free.pop_back();
        xdg_toplevel_set_fullscreen(surface.Toplevel, surface.Output->Output);
        wl_surface_commit(surface.Surface);
    }
}

void CWaylandHost::OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    surface.PendingWidth = width;
    surface.PendingHeight = height;
}

void CWaylandHost::OnToplevelClose(void* data, xdg_toplevel*)
{
    static_cast<SWaylandSurface*>(data)->Host->Input({EWaylandInput::Close});
}

void CWaylandHost::OnXdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    CWaylandHost& host = *surface.Host;
    xdg_surface_ack_configure(xdgSurface, serial);
    if (host.m_perOutput && !surface.FullScreenAsked) {
        host.AskForFullScreen(surface);
        return;
    }
    host.ApplyConfigure(surface);
}

// After the first configure: full screen on the surface's output, and the
// activation token of whoever started us, so that strict focus-stealing
// prevention gives the saver the keyboard. The configure that answers is
// the first drawn.
void CWaylandHost::AskForFullScreen(SWaylandSurface& surface)
{
    surface.FullScreenAsked = true;
    surface.FullScreenAskedAt = std::chrono::steady_clock::now();
    xdg_toplevel_set_fullscreen(surface.Toplevel, surface.Output ? surface.Output->Output : nullptr);
    // A token serves once: the first surface takes the keyboard.
    if (m_activation && !m_activationToken.empty()) {
        xdg_activation_v1_activate(m_activation, m_activationToken.c_str(), surface.Surface);
        m_activationToken.clear();
    }
    wl_surface_commit(surface.Surface);
}

void CWaylandHost::OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                                    std::uint32_t width, std::uint32_t height)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    surface.PendingWidth = static_cast<int>(std::min<std::uint32_t>(width, MaxSurfaceSide));
    surface.PendingHeight = static_cast<int>(std::min<std::uint32_t>(height, MaxSurfaceSide));
    surface.Host->ApplyConfigure(surface);
}

void CWaylandHost::OnLayerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<SWaylandSurface*>(data)->Closed = true; }

void CWaylandHost::OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    surface.Scale120 = static_cast<int>(std::min<std::uint32_t>(scale120, MaxScale120 * 2));
    if (surface.Configured) surface.Host->ApplyConfigure(surface);
}

// The size the compositor asked for (or ours when it leaves it to us), the
// scale of the output the surface is on, and the EGL window to match.
void CWaylandHost::ApplyConfigure(SWaylandSurface& surface)
{
    SWaylandSizeInput in;
    in.ConfiguredWidth = surface.PendingWidth;
    in.ConfiguredHeight = surface.PendingHeight;
    if (surface.Configured) {
        in.CurrentWidth = surface.Size.Width;
        in.CurrentHeight = surface.Size.Height;
    }
    if (surface.Output) {
        in.IntegerScale = surface.Output->Scale;
        if (m_perOutput) {
            in.ModeWidth = surface.Output->ModeWidth;
            in.ModeHeight = surface.Output->ModeHeight;
        }
    } else {
        for (const SWaylandOutput* output : surface.Entered) in.IntegerScale = std::max(in.IntegerScale, output->Scale);
    }
    if (surface.Viewport) in.Scale120 = surface.Scale120;
    if (m_commandLine.Width > 0) in.FallbackWidth = m_commandLine.Width;
    if (m_commandLine.Height > 0) in.FallbackHeight = m_commandLine.Height;
    const SWaylandSize size = WaylandSurfaceSize(in);
    const bool changed = !surface.Configured || size.Width != surface.Size.Width || size.Height != surface.Size.Height ||
                         size.BufferWidth != surface.Size.BufferWidth || size.BufferHeight != surface.Size.BufferHeight ||
                         size.BufferScale != surface.Size.BufferScale;
    surface.Size = size;
    surface.Configured = true;
    if (size.Viewport) {
        wl_surface_set_buffer_scale(surface.Surface, 1);
        wp_viewport_set_destination(surface.Viewport, size.Width, size.Height);
    } else {
        // Sharp on a scaled output: buffers of the output's pixels.
        wl_surface_set_buffer_scale(surface.Surface, size.BufferScale);
        if (surface.Viewport) wp_viewport_set_destination(surface.Viewport, -1, -1);
    }
    // Opaque whatever the alpha the renderer leaves in the buffer (blending
    // writes it; EGL may offer only configurations with alpha).
    if (changed) {
        wl_region* opaque = wl_compositor_create_region(m_compositor);
        wl_region_add(opaque, 0, 0, size.Width, size.Height);
        wl_surface_set_opaque_region(surface.Surface, opaque);
        wl_region_destroy(opaque);
    }
    if (changed) surface.ShowsBlack = false;
    if (surface.EglWindow) {
        if (changed) wl_egl_window_resize(surface.EglWindow, size.BufferWidth, size.BufferHeight, 0, 0);
    } else if (m_gl) {
        MakeGlSurface(surface);
    }
}

void CWaylandHost::MakeGlSurface(SWaylandSurface& surface)
{
    if (surface.GlSurface) return;
    surface.ShowsBlack = false;
    surface.EglWindow = wl_egl_window_create(surface.Surface, surface.Size.BufferWidth, surface.Size.BufferHeight);
    if (!surface.EglWindow) return;
    surface.GlSurface = m_gl->CreateSurface(surface.EglWindow, m_glError);
}

// --- frames -----------------------------------------------------------------

// Draws the surface and asks for the compositor's word when it wants the
// next frame; until then the surface is not drawn again. False when it was
// not drawn.
bool CWaylandHost::DrawSurface(SWaylandSurface& surface)
{
    if (!surface.GlSurface || !surface.FrameReady) return false;
    // Its part of the layout: the whole system, its piece of one picture,
    // a system of its own or black, as the Monitors setting says.
    SViewportRect part = PartOf(surface);
    for (const SLaidOut& s : LaidOut())
        if (s.Surface == &surface) part = s.Part;
    const bool black = !PartShowsPicture(ViewportLayout, part);
    if ((black && surface.ShowsBlack) || !m_gl->MakeCurrent(surface.GlSurface)) return false;
    surface.ShowsBlack = black;
    DrawSurfacePart(ViewportLayout, part, surface.BufferRect(), m_scales.For(surface.Size.Scale));
    if (m_checkGlErrors) {
        // A bounded drain: a lost context can report an error forever.
        for (int i = 0; i < 16; ++i) {
            const GLenum error = glGetError();
            if (error == GL_NO_ERROR) break;
            std::fprintf(stderr, "zelmora: GL error 0x%04x\n", static_cast<unsigned>(error));
        }
    }
    // The request goes with the commit that the swap makes.
    surface.FrameCallback = wl_surface_frame(surface.Surface);
    wl_callback_add_listener(surface.FrameCallback, &FrameListener, &surface);
    surface.FrameReady = false;
    m_gl->SwapBuffers(surface.GlSurface);
    return true;
}

void CWaylandHost::OnFrameDone(void* data, wl_callback* callback, std::uint32_t)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    wl_callback_destroy(callback);
    if (surface.FrameCallback == callback) surface.FrameCallback = nullptr;
    surface.FrameReady = true;
    surface.LastFrameDone = std::chrono::steady_clock::now();
}
