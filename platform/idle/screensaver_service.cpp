// org.freedesktop.ScreenSaver: the inhibitors the watcher keeps or asks for.
#include "platform/idle/screensaver_service.h"

#include <gio/gio.h>

namespace {

// Serves the screen saver interface on the session bus, or asks GNOME's session manager about
// inhibitors when the name cannot be had. Start registers the objects and requests the name; GLib
// then delivers calls to OnCall and departures to OnNameOwnerChanged, and both edit the map of
// cookies that Inhibited reads. When the last cookie goes, m_released tells the watcher. m_bus and
// m_serving select the mode: no bus, serving, or asking.
constexpr const char* ServiceName = "org.freedesktop.ScreenSaver";
// Programs use either path, so the same object is registered at both and signals go out from both.
// The order matches m_objects.
constexpr const char* Paths[2] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr int CallTimeoutMs = 5000;
// GNOME's session manager: IsInhibited's flag for "idle".
constexpr guint GnomeInhibitIdle = 8;

// GDBus checks a call's arguments against this description before it reaches HandleCall, which is
// why OnCall unpacks them without testing their types. A method added to OnCall must be declared
// here too.
constexpr const char* Introspection =
    "<node>"
    " <interface name='org.freedesktop.ScreenSaver'>"
    "  <method name='Inhibit'>"
    "   <arg name='application_name' type='s' direction='in'/>"
    "   <arg name='reason_for_inhibit' type='s' direction='in'/>"
    "   <arg name='cookie' type='u' direction='out'/>"
    "  </method>"
    "  <method name='UnInhibit'><arg name='cookie' type='u' direction='in'/></method>"
    "  <method name='SimulateUserActivity'/>"
    "  <method name='GetActive'><arg name='active' type='b' direction='out'/></method>"
    "  <signal name='ActiveChanged'><arg name='active' type='b'/></signal>"
    " </interface>"
    "</node>";

void HandleCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    static_cast<CScreenSaverService*>(data)->OnCall(sender, method, parameters, invocation);
}

// No property handlers, as the interface declares no properties.
const GDBusInterfaceVTable VTable = {HandleCall, nullptr, nullptr, {}};

void HandleNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer data)
{
    const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    // "&s" lends pointers into `parameters`: they are not freed and hold only during this call.
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    static_cast<CScreenSaverService*>(data)->OnNameOwnerChanged(name, newOwner);
}

}  // namespace

// Asks the bus for the name without waiting in line for it. A reply other than 1, such as 3 when
// another connection owns the name, gives false, and so does a failed call. Once taken, the name
// stays with the connection until that closes, as nothing here releases it.
bool TakeBusName(GDBusConnection* bus, const char* name)
{
    GError* error = nullptr;
    // Flags: 4, do not queue. Replies: 1, now the primary owner.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CallTimeoutMs, nullptr,
                                                  &error);
    if (!reply) {
        g_error_free(error);
        return false;
    }
    guint result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1;
}

CScreenSaverService::CScreenSaverService(std::function<void()> released, std::function<void()> activity)
    : m_released(std::move(released)), m_activity(std::move(activity))
{
}

// The registrations and the subscription carry a bare `this`, so they must go before the object
// does. Without a bus there were none.
CScreenSaverService::~CScreenSaverService()
{
    if (!m_bus) return;
    for (unsigned id : m_objects)
        if (id) g_dbus_connection_unregister_object(m_bus, id);
    if (m_ownerSignal) g_dbus_connection_signal_unsubscribe(m_bus, m_ownerSignal);
    g_object_unref(m_bus);
}

void CScreenSaverService::Start(GDBusConnection* bus)
{
    if (!bus) return;
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    // The objects first, so that no call finds the name without them.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(Introspection, nullptr);
    for (int i = 0; i < 2; ++i)
        m_objects[i] = g_dbus_connection_register_object(bus, Paths[i], node->interfaces[0], &VTable, this, nullptr,
                                                         nullptr);
    // The registrations keep their own references to the interface description.
    g_dbus_node_info_unref(node);
    m_serving = TakeBusName(bus, ServiceName);
    // The objects are withdrawn but m_bus stays set, which is how Inhibited knows to ask the
    // session manager.
    if (!m_serving) {
        for (unsigned& id : m_objects) {
            if (id) g_dbus_connection_unregister_object(bus, id);
            id = 0;
        }
        return;
    }
    // Needed only while serving, since otherwise the map stays empty. It catches holders that quit
    // or crash without UnInhibit.
    m_ownerSignal = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                       "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, HandleNameOwnerChanged, this, nullptr);
}

// Answers the invocation once on every path; the functions that return a value or an error also
// take over the reference to it.
void CScreenSaverService::OnCall(const char* sender, const char* method, void* parametersPointer,
                                 void* invocationPointer)
{
    auto* parameters = static_cast<GVariant*>(parametersPointer);
    auto* invocation = static_cast<GDBusMethodInvocation*>(invocationPointer);
    const std::string name = method;
    if (name == "Inhibit") {
        // Bounds the map, because a caller may inhibit again and again without returning a cookie.
        if (m_inhibitors.size() >= MaxInhibitors) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.LimitsExceeded",
                                                       "too many inhibitors");
            return;
        }
        while (m_nextCookie == 0 || m_inhibitors.count(m_nextCookie)) ++m_nextCookie;
        // Zero is not handed out, and a number still in the map is not given to a second holder.
        const std::uint32_t cookie = m_nextCookie++;
        // The application's name and reason are not kept: only who holds it.
        m_inhibitors[cookie] = {sender ? sender : ""};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    } else if (name == "UnInhibit") {
        guint cookie = 0;
        g_variant_get(parameters, "(u)", &cookie);
        const auto it = m_inhibitors.find(cookie);
        // Only its owner returns a cookie.
        if (it != m_inhibitors.end() && it->second.Sender == (sender ? sender : "")) Drop(it);
        // An unknown or foreign cookie gets the same empty reply as a released one, and the map
        // stays as it was.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "SimulateUserActivity") {
        m_activity();
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "GetActive") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", m_saverActive));
    } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
}

// Tells the watcher only when nothing is left: with two cookies held, the first release is silent
// and the second moves the floor. `it` is invalid afterwards.
void CScreenSaverService::Drop(std::map<std::uint32_t, SInhibitor>::iterator it)
{
    m_inhibitors.erase(it);
    if (m_inhibitors.empty()) m_released();
}

void CScreenSaverService::OnNameOwnerChanged(const char* name, const char* newOwner)
{
    // A program that left the bus: its unique name has no owner any more.
    if (!name || name[0] != ':' || (newOwner && *newOwner)) return;
    bool dropped = false;
    // One program may hold several cookies, so the whole map is searched, and m_released runs once
    // after the loop instead of once per cookie.
    for (auto it = m_inhibitors.begin(); it != m_inhibitors.end();) {
        if (it->second.Sender == name) {
            it = m_inhibitors.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped && m_inhibitors.empty()) m_released();
}

// Blocks for up to five seconds when it has to ask the session manager, and is a plain look at the
// map when serving. With no bus or no answer nothing counts as inhibiting, so the idle time alone
// decides.
bool CScreenSaverService::Inhibited()
{
    if (!m_bus) return false;
    if (m_serving) return !m_inhibitors.empty();
    // Someone else serves the interface: GNOME's session manager knows.
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        m_bus, "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "IsInhibited",
        g_variant_new("(u)", GnomeInhibitIdle), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, CallTimeoutMs, nullptr,
        &error);
    if (!reply) {
        g_error_free(error);
        return false;
    }
    gboolean inhibited = FALSE;
    g_variant_get(reply, "(b)", &inhibited);
    g_variant_unref(reply);
    return inhibited;
}

void CScreenSaverService::SetSaverActive(bool active)
{
    // Listeners hear of changes, not of repeats. The state is stored even when not serving.
    if (m_saverActive == active) return;
    m_saverActive = active;
    if (!m_serving) return;
    // Emitting consumes the floating variant, so each path needs a new one.
    for (const char* path : Paths)
        g_dbus_connection_emit_signal(m_bus, nullptr, path, ServiceName, "ActiveChanged", g_variant_new("(b)", active),
                                      nullptr);
}
