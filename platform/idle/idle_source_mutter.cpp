// GNOME's idle time: mutter's IdleMonitor on the session bus.
#include "platform/idle/idle_sources.h"

#include <gio/gio.h>

namespace {

// Asks mutter over D-Bus for the session's idle time, in a blocking call of up to five seconds.
// Opening first checks that the monitor's name has an owner and then makes a trial query, so that
// the factory can go on to its next source if either fails. This source reports no crossings; the
// watcher works out from the number when to ask again.
constexpr const char* MutterName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* MutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr int CallTimeoutMs = 5000;

class CMutterIdleSource : public CIdleSource {
public:
    // Holds its own reference to the bus, given back in the destructor, so the caller may drop its
    // own at any time.
    explicit CMutterIdleSource(GDBusConnection* bus) : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))) {}
    ~CMutterIdleSource() override { g_object_unref(m_bus); }
    const char* Name() const override { return "GNOME's idle monitor"; }
    bool Alive() const override { return m_alive; }

    std::optional<long long> IdleMs() override
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(m_bus, MutterName, MutterPath, MutterName, "GetIdletime",
                                                      nullptr, G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NONE,
                                                      CallTimeoutMs, nullptr, &error);
        if (!reply) {
            g_error_free(error);
            // Nothing sets this back: one failed call, a timeout included, ends the source for
            // good.
            m_alive = false;
            return std::nullopt;
        }
        guint64 ms = 0;
        g_variant_get(reply, "(t)", &ms);
        g_variant_unref(reply);
        // A day and more is as idle as it gets; keeps the sums in range.
        return static_cast<long long>(ms > 1000000000ULL ? 1000000000ULL : ms);
    }

private:
    GDBusConnection* m_bus;
    bool m_alive = true;
};

}  // namespace

std::unique_ptr<CIdleSource> OpenMutterIdleSource(GDBusConnection* bus, std::string& why)
{
    if (!bus) {
        why += "no session bus for GNOME's idle monitor; ";
        return nullptr;
    }
    GError* error = nullptr;
    // NameHasOwner just looks, whereas a call to the name itself could make the bus try to start a
    // service.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", MutterName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, CallTimeoutMs, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    } else {
        g_error_free(error);
    }
    // Still FALSE if the bus call failed, so both cases give the same reason.
    if (!owned) {
        why += "no GNOME idle monitor on the session bus; ";
        return nullptr;
    }
    auto source = std::make_unique<CMutterIdleSource>(bus);
    if (!source->IdleMs()) {
        why += "GNOME's idle monitor does not answer; ";
        return nullptr;
    }
    return source;
}
