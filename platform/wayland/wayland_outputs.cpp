// The Wayland host's registry and outputs: the globals it binds, the
// outputs' positions, modes and scales, and outputs coming and going.
#include "platform/wayland/wayland_host_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Connects to the compositor, binds the globals the host uses and keeps a record of each output.
// OnGlobal stores a global or passes it to AddOutput or BindSeat; the outputs' geometry, mode,
// scale and logical position events only write to the record, and OnOutputDone then applies the
// new values to the surfaces on that output. The listeners hold plain pointers to the host and the
// records, so a record must keep its address until its Wayland objects are destroyed, the order
// OnGlobalRemove follows.
const wl_registry_listener RegistryListener = {CWaylandHost::OnGlobal, CWaylandHost::OnGlobalRemove};
const xdg_wm_base_listener WmBaseListener = {CWaylandHost::OnPing};
const wl_output_listener OutputListener = {
    .geometry = CWaylandHost::OnOutputGeometry,
    .mode = CWaylandHost::OnOutputMode,
    .done = CWaylandHost::OnOutputDone,
    .scale = CWaylandHost::OnOutputScale,
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};
// Only the logical position is taken: the logical size is the surface's own.
const zxdg_output_v1_listener XdgOutputListener = {
    .logical_position = CWaylandHost::OnLogicalPosition,
    .logical_size = [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

// False means only that the display could not be reached. A global the compositor does not offer
// just leaves its member null.
bool CWaylandHost::Connect()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    // The globals, then the outputs' and the seat's first events.
    wl_display_roundtrip(m_display);
    // The first round trip brings the globals, and OnGlobal sends the binds while it runs. The
    // events those binds cause come after it, so without the second the outputs would still have
    // no mode or scale here.
    wl_display_roundtrip(m_display);
    return true;
}


// --- registry and outputs ---------------------------------------------------

void CWaylandHost::OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version)
{
    CWaylandHost& host = *static_cast<CWaylandHost*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // A bind may ask for no more than the compositor offers, nor for more than is handled
        // here, hence the smaller of the two: an offer of 6 is bound at 4, an offer of 3 at 3.
        host.m_compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        host.m_wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(host.m_wmBase, &WmBaseListener, &host);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        host.m_layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<std::uint32_t>(version, 4)));
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        host.m_activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        host.m_fractionalScales = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        host.m_viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !host.m_xdgOutputs) {
        host.m_xdgOutputs = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
        // Globals come in no fixed order. Outputs announced before this manager are served here,
        // later ones by AddOutput.
        for (auto& output : host.m_outputs) host.AskLogicalPlace(*output);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !host.m_seat) {
        // While one seat is held, further seats are ignored.
        host.BindSeat(name, version);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        host.AddOutput(name, version);
    }
}

void CWaylandHost::AddOutput(std::uint32_t name, std::uint32_t version)
{
    auto output = std::make_unique<SWaylandOutput>();
    output->Host = this;
    output->Name = name;
    // Version 2 brings the scale and done events. At version 1 neither comes, so Scale stays 1 and
    // OnOutputDone is not called.
    output->Output = static_cast<wl_output*>(
        wl_registry_bind(m_registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
    wl_output_add_listener(output->Output, &OutputListener, output.get());
    AskLogicalPlace(*output);
    // Taken before the move below, which leaves `output` null. The record itself stays where it is
    // on the heap, so the listener's pointer holds.
    SWaylandOutput* added = output.get();
    m_outputs.push_back(std::move(output));
    // An output that comes while the saver runs full screen (or as the
    // wallpaper) gets its surface.
    if (m_perOutput && !m_surfaces.empty()) CreateSurface(added);
}

void CWaylandHost::AskLogicalPlace(SWaylandOutput& output)
{
    // Makes the call harmless from either side: too early it does nothing, and a second call does
    // not make a second object.
    if (!m_xdgOutputs || output.XdgOutput) return;
    output.XdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.Output);
    zxdg_output_v1_add_listener(output.XdgOutput, &XdgOutputListener, &output);
}

void CWaylandHost::OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
{
    SWaylandOutput& output = *static_cast<SWaylandOutput*>(data);
    // 0, 0 is a real position too, so the flag and not the values tells that one has come.
    output.HasLogicalPosition = true;
    output.LogicalX = x;
    output.LogicalY = y;
}

void CWaylandHost::OnGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    CWaylandHost& host = *static_cast<CWaylandHost*>(data);
    for (auto it = host.m_outputs.begin(); it != host.m_outputs.end(); ++it) {
        SWaylandOutput* output = it->get();
        if (output->Name != name) continue;
        // Collected first and destroyed after the walk, so that the list of surfaces does not
        // change under the loop.
        std::vector<SWaylandSurface*> gone;
        for (auto& surface : host.m_surfaces) {
            if (surface->Output == output) gone.push_back(surface.get());
            // Surfaces that stay must forget the output as well, or Entered would keep a pointer
            // to a freed record.
            surface->Entered.erase(std::remove(surface->Entered.begin(), surface->Entered.end(), output),
                                   surface->Entered.end());
        }
        for (SWaylandSurface* surface : gone) host.DestroySurface(surface);
        // The xdg-output was made from the wl_output and goes before it; the record, which both
        // listeners point to, is freed last.
        if (output->XdgOutput) zxdg_output_v1_destroy(output->XdgOutput);
        wl_output_destroy(output->Output);
        host.m_outputs.erase(it);
        // Full screen with no output left: nothing to show, the saver ends.
        if (host.m_perOutput && host.m_surfaces.empty()) host.m_quit = true;
        // The erase has made `it` invalid, so the loop must not go on; a name belongs to one
        // global only.
        return;
    }
}

void CWaylandHost::OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }

void CWaylandHost::OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                             std::int32_t, const char*, const char*, std::int32_t)
{
    SWaylandOutput& output = *static_cast<SWaylandOutput*>(data);
    output.X = x;
    output.Y = y;
}

void CWaylandHost::OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                         std::int32_t)
{
    SWaylandOutput& output = *static_cast<SWaylandOutput*>(data);
    // An output may list modes it is not using; those are passed over.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output.ModeWidth = width;
        output.ModeHeight = height;
    }
}

void CWaylandHost::OnOutputScale(void* data, wl_output*, std::int32_t factor)
{
    // Keeps the scale usable as a factor: 0 or less becomes 1, and anything above MaxIntegerScale
    // becomes that.
    static_cast<SWaylandOutput*>(data)->Scale = std::clamp(factor, 1, MaxIntegerScale);
}

void CWaylandHost::OnOutputDone(void* data, wl_output*)
{
    SWaylandOutput& output = *static_cast<SWaylandOutput*>(data);
    // A new scale applies to the surfaces on the output.
    for (auto& surface : output.Host->m_surfaces) {
        // Either link is enough: a surface may be assigned to an output before it has entered it,
        // and a window can lie across two outputs at once.
        const bool on = surface->Output == &output ||
                        std::find(surface->Entered.begin(), surface->Entered.end(), &output) != surface->Entered.end();
        // A surface not yet configured is left alone, as the compositor has not made it drawable.
        if (on && surface->Configured) output.Host->ApplyConfigure(*surface);
    }
}

SWaylandOutput* CWaylandHost::Find(wl_output* output)
{
    for (auto& o : m_outputs)
        if (o->Output == output) return o.get();
    // Null when no record has this wl_output, for instance after OnGlobalRemove has dropped it.
    return nullptr;
}

SWaylandSurface* CWaylandHost::Find(wl_surface* surface)
{
    for (auto& s : m_surfaces)
        if (s->Surface == surface) return s.get();
    return nullptr;
}

