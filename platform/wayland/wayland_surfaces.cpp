// The Wayland host's surfaces: one xdg-shell toplevel per output full
// screen (or one window), their configures, sizes and scales, and the EGL
// windows the one OpenGL context draws into.
#include "platform/wayland/wayland_host_internal.h"

#include <wayland-egl.h>

#include <algorithm>

namespace {

const wl_surface_listener SurfaceListener = {CWaylandHost::OnSurfaceEnter, CWaylandHost::OnSurfaceLeave};
const xdg_surface_listener XdgSurfaceListener = {CWaylandHost::OnXdgSurfaceConfigure};
const xdg_toplevel_listener ToplevelListener = {
    .configure = CWaylandHost::OnToplevelConfigure,
    .close = CWaylandHost::OnToplevelClose,
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

}  // namespace

// --- the saver window -------------------------------------------------------

SViewportRect CWaylandSaverWindow::GetClientRect() { return m_host.FirstRect(); }
void CWaylandSaverWindow::CreateRenderingContext() { m_host.CreateContext(); }
void CWaylandSaverWindow::DeleteRenderingContext() { m_host.DeleteContext(); }
void CWaylandSaverWindow::SwapBuffers() { m_host.SwapFirst(); }

SViewportRect CWaylandHost::FirstRect() const
{
    for (const auto& surface : m_surfaces)
        if (surface->Configured) return surface->BufferRect();
    return {0, 0, 1, 1};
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
    SWaylandSurface* created = surface.get();
    m_surfaces.push_back(std::move(surface));
    return created;
}

void CWaylandHost::DestroySurface(SWaylandSurface* surface)
{
    if (m_pointerSurface == surface) m_pointerSurface = nullptr;
    if (m_gl) m_gl->DestroySurface(surface->GlSurface);
    if (surface->EglWindow) wl_egl_window_destroy(surface->EglWindow);
    xdg_toplevel_destroy(surface->Toplevel);
    xdg_surface_destroy(surface->XdgSurface);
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

void CWaylandHost::OnSurfaceEnter(void* data, wl_surface*, wl_output* output)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    SWaylandOutput* entered = surface.Host->Find(output);
    if (!entered) return;
    surface.Entered.push_back(entered);
    if (surface.Configured) surface.Host->ApplyConfigure(surface);
}

void CWaylandHost::OnSurfaceLeave(void* data, wl_surface*, wl_output* output)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    SWaylandOutput* left = surface.Host->Find(output);
    auto it = std::find(surface.Entered.begin(), surface.Entered.end(), left);
    if (it != surface.Entered.end()) surface.Entered.erase(it);
    if (surface.Configured) surface.Host->ApplyConfigure(surface);
}

void CWaylandHost::OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    surface.PendingWidth = width;
    surface.PendingHeight = height;
}

void CWaylandHost::OnToplevelClose(void* data, xdg_toplevel*)
{
    static_cast<SWaylandSurface*>(data)->Host->Input({EInputEvent::CloseRequest, 0, 0});
}

void CWaylandHost::OnXdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial)
{
    SWaylandSurface& surface = *static_cast<SWaylandSurface*>(data);
    xdg_surface_ack_configure(xdgSurface, serial);
    surface.Host->ApplyConfigure(surface);
}

// The size the compositor asked for (or ours when it leaves it to us), the
// scale of the output, and the EGL window to match.
void CWaylandHost::ApplyConfigure(SWaylandSurface& surface)
{
    int width = surface.PendingWidth, height = surface.PendingHeight;
    int scale = 1;
    if (surface.Output) {
        scale = surface.Output->Scale;
    } else {
        for (const SWaylandOutput* output : surface.Entered) scale = std::max(scale, output->Scale);
    }
    if (width <= 0 || height <= 0) {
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
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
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
        wl_region* opaque = wl_compositor_create_region(m_compositor);
        wl_region_add(opaque, 0, 0, width, height);
        wl_surface_set_opaque_region(surface.Surface, opaque);
        wl_region_destroy(opaque);
    }
    if (surface.EglWindow) {
        if (changed) wl_egl_window_resize(surface.EglWindow, width * scale, height * scale, 0, 0);
    } else if (m_gl) {
        MakeGlSurface(surface);
    }
}

void CWaylandHost::MakeGlSurface(SWaylandSurface& surface)
{
    if (surface.GlSurface) return;
    surface.EglWindow = wl_egl_window_create(surface.Surface, surface.Width * surface.Scale,
                                             surface.Height * surface.Scale);
    if (!surface.EglWindow) return;
    surface.GlSurface = m_gl->CreateSurface(surface.EglWindow, m_glError);
}

