// The idle time on a Wayland compositor that offers ext-idle-notify-v1: a
// notification whose timeout is the threshold. The compositor says when the
// seat has been idle that long ("idled"; not while an idle inhibitor holds)
// and when input came again ("resumed").
#include "platform/idle/idle_sources.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <glib-unix.h>
#include <glib.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace {

// Turns the compositor's idled and resumed events into an idle time. Connect binds a seat and the
// notifier, asks for a notification and puts the display's file descriptor on GLib's main loop;
// from then on OnReadable dispatches the events, their handlers set m_idle and m_idledAt, and
// m_changed wakes the watcher. IdleMs reads that state without asking the compositor. The
// callbacks hold a bare pointer to the object, so it must not move once Connect has begun.
class CWaylandIdleSource : public CIdleSource {
public:
    CWaylandIdleSource(long long thresholdMs, std::function<void()> changed)
        : m_thresholdMs(thresholdMs), m_changed(std::move(changed))
    {
    }
    ~CWaylandIdleSource() override;
    const char* Name() const override { return "the compositor's idle notification (ext-idle-notify-v1)"; }
    bool Alive() const override { return m_alive; }
    std::optional<long long> IdleMs() override;

    bool Connect(std::string& why);

    // Wayland's and GLib's callbacks.
    static void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version);
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void OnIdled(void* data, ext_idle_notification_v1*);
    static void OnResumed(void* data, ext_idle_notification_v1*);
    static gboolean OnReadable(gint fd, GIOCondition condition, gpointer data);

private:
    void Lost();

    long long m_thresholdMs;
    std::function<void()> m_changed;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    ext_idle_notifier_v1* m_notifier = nullptr;
    ext_idle_notification_v1* m_notification = nullptr;
    guint m_watch = 0;
    bool m_alive = true;
    bool m_idle = false;
    gint64 m_idledAt = 0;  // monotonic microseconds
};

// libwayland keeps a pointer to a listener rather than a copy, so these tables must outlive the
// proxies. Their entries stand in the protocol's order of events.
const wl_registry_listener RegistryListener = {CWaylandIdleSource::OnGlobal, CWaylandIdleSource::OnGlobalRemove};
const ext_idle_notification_v1_listener NotificationListener = {CWaylandIdleSource::OnIdled,
                                                                CWaylandIdleSource::OnResumed};

// The watch goes first, so that the main loop cannot call OnReadable on a closed display, and the
// proxies go before the connection they belong to. Members are still null where Connect stopped
// early.
CWaylandIdleSource::~CWaylandIdleSource()
{
    if (m_watch) g_source_remove(m_watch);
    if (m_notification) ext_idle_notification_v1_destroy(m_notification);
    if (m_notifier) ext_idle_notifier_v1_destroy(m_notifier);
    if (m_seat) wl_seat_destroy(m_seat);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_display) wl_display_disconnect(m_display);
}

void CWaylandIdleSource::OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                                  std::uint32_t)
{
    auto* self = static_cast<CWaylandIdleSource*>(data);
    // The first seat: idle daemons watch the session's one seat.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat)
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->m_notifier)
        self->m_notifier =
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
}

// The stamp marks when the threshold was reached, not the last input; IdleMs adds the threshold
// for that reason.
void CWaylandIdleSource::OnIdled(void* data, ext_idle_notification_v1*)
{
    auto* self = static_cast<CWaylandIdleSource*>(data);
    self->m_idle = true;
    self->m_idledAt = g_get_monotonic_time();
    self->m_changed();
}

void CWaylandIdleSource::OnResumed(void* data, ext_idle_notification_v1*)
{
    auto* self = static_cast<CWaylandIdleSource*>(data);
    self->m_idle = false;
    self->m_changed();
}

void CWaylandIdleSource::Lost()
{
    m_alive = false;
    // OnReadable removes the watch by its return value, so the destructor must not remove the same
    // id again.
    m_watch = 0;
    m_changed();
}

gboolean CWaylandIdleSource::OnReadable(gint, GIOCondition condition, gpointer data)
{
    auto* self = static_cast<CWaylandIdleSource*>(data);
    // wl_display_dispatch waits when there is nothing to read, so it runs only once the descriptor
    // has reported something. The flush sends what the handlers may have queued.
    if ((condition & (G_IO_ERR | G_IO_HUP)) || wl_display_dispatch(self->m_display) < 0 ||
        wl_display_flush(self->m_display) < 0) {
        self->Lost();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

std::optional<long long> CWaylandIdleSource::IdleMs()
{
    if (!m_idle) return std::nullopt;
    // With a threshold of 600000 ms and "idled" 5 seconds ago this gives 605000.
    return (g_get_monotonic_time() - m_idledAt) / 1000 + m_thresholdMs;
}

bool CWaylandIdleSource::Connect(std::string& why)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // With the variable unset, wl_display_connect would try a default socket name; the check rules
    // that out.
    if (!name || !*name) {
        why += "no Wayland display; ";
        return false;
    }
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        why += std::string("no Wayland display ") + name + "; ";
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    // Waits until the compositor has announced its globals and OnGlobal has run for them; before
    // this both pointers are null.
    wl_display_roundtrip(m_display);
    if (!m_notifier || !m_seat) {
        why += "the compositor offers no ext-idle-notify-v1; ";
        // What is already open stays in the members for the destructor to close.
        return false;
    }
    // The protocol takes 32 bits of milliseconds, so a timeout beyond 4294967295 (about 49 days)
    // is capped instead of wrapping round.
    const long long timeout = m_thresholdMs > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : m_thresholdMs;
    m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, static_cast<std::uint32_t>(timeout), m_seat);
    ext_idle_notification_v1_add_listener(m_notification, &NotificationListener, this);
    // The main loop waits only for incoming data, so a request left in the buffer might not go out
    // and no event would come.
    wl_display_flush(m_display);
    m_watch = g_unix_fd_add(wl_display_get_fd(m_display), static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP),
                            OnReadable, this);
    return true;
}

}  // namespace

std::unique_ptr<CIdleSource> OpenWaylandIdleSource(long long thresholdMs, std::function<void()> changed,
                                                   std::string& why)
{
    auto source = std::make_unique<CWaylandIdleSource>(thresholdMs, std::move(changed));
    if (!source->Connect(why)) return nullptr;
    return source;
}
