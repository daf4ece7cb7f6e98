// A private session bus and a client of it for the idle watcher's tests.
#include "tests/host/session_bus.h"

#include <gio/gio.h>

#include <chrono>
#include <stdexcept>
#include <sys/stat.h>

// Runs a dbus-daemon for the tests and talks to it over GDBus. CSessionBus leaves its constructor
// once the daemon's socket exists, so a CBusClient can then be made from its address. A client's
// blocking calls run on the caller's thread, while its own thread runs the main loop in which
// ServeGnome answers for the objects that StandInForGnome registers. The two threads share the
// client's atomics.
CSessionBus::CSessionBus(const std::string& folder)
{
    const std::string socket = folder + "/bus";
    m_address = "unix:path=" + socket;
    m_daemon = std::make_unique<CProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_address},
        std::map<std::string, std::string>{});
    const auto start = std::chrono::steady_clock::now();
    struct stat info {};
    // The daemon makes the socket file, so the file's appearance is the sign that it is up. A
    // daemon that exits early ends the wait at once, not after the 10 seconds.
    while (stat(socket.c_str(), &info) != 0) {
        if (!m_daemon->IsRunning() || std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            throw std::runtime_error("dbus-daemon did not start: " + m_daemon->ErrorOutput());
        g_usleep(20000);
    }
}

namespace {

// StandInForGnome takes these interfaces by position, so their order matters. The declared types
// must match the variants ServeGnome answers with: t is a 64-bit unsigned number, b a boolean.
constexpr const char* GnomeIntrospection =
    "<node>"
    " <interface name='org.gnome.Mutter.IdleMonitor'>"
    "  <method name='GetIdletime'><arg type='t' direction='out'/></method>"
    " </interface>"
    " <interface name='org.gnome.SessionManager'>"
    "  <method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    " </interface>"
    "</node>";

// Serves both interfaces on the client's loop thread. The else branch can only be IsInhibited, as
// GDBus turns away methods the introspection does not declare. Each branch must answer exactly
// once, since answering uses up the invocation.
void ServeGnome(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer data)
{
    auto* client = static_cast<CBusClient*>(data);
    if (g_str_equal(method, "GetIdletime")) {
        // Counted before the answer leaves, so a caller that has its reply finds the query already
        // counted.
        ++client->IdleQueries;
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(t)", static_cast<guint64>(client->IdleMs.load())));
    } else {
        guint flags = 0;
        g_variant_get(parameters, "(u)", &flags);
        // Only the idle flag (8) is asked for.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", flags == 8 && client->Inhibited.load()));
    }
}

const GDBusInterfaceVTable GnomeVTable = {ServeGnome, nullptr, nullptr, {}};

}  // namespace

CBusClient::CBusClient(const std::string& address)
{
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    g_main_context_push_thread_default(m_context);
    GError* error = nullptr;
    m_connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_main_context_pop_thread_default(m_context);
    if (!m_connection) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot connect to the test bus: " + message);
    }
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
}

CBusClient::~CBusClient()
{
    // The order matters: once the thread is joined, no ServeGnome call can still be using this
    // client, and the connection, loop and context can go.
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    g_object_unref(m_connection);
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

unsigned CBusClient::Inhibit(const std::string& application, std::string* errorText)
{
    GError* error = nullptr;
    // The (u) reply type makes GDBus report a reply of another shape as an error, so the unpacking
    // below can rely on one number.
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
        "Inhibit", g_variant_new("(ss)", application.c_str(), "a test"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &error);
    if (!reply) {
        if (errorText) *errorText = error->message;
        g_error_free(error);
        return 0;
    }
    guint cookie = 0;
    g_variant_get(reply, "(u)", &cookie);
    g_variant_unref(reply);
    return cookie;
}

bool CBusClient::UnInhibit(unsigned cookie)
{
    // Goes to /ScreenSaver, where Inhibit uses /org/freedesktop/ScreenSaver: a service has to
    // answer on both paths for the pair to work. An error reply and a timeout both give false.
    GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                  "org.freedesktop.ScreenSaver", "UnInhibit",
                                                  g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                  nullptr, nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

bool CBusClient::HasOwner(const std::string& name)
{
    // Asked of the bus itself, so the question does not start the named service. A failed call
    // reads the same as a name without an owner.
    GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

bool CBusClient::StandInForGnome()
{
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(GnomeIntrospection, nullptr);
    // Objects register in the connection's context: the thread serves them.
    g_main_context_push_thread_default(m_context);
    // Objects come before names, so whoever sees a name taken can already call its object. An id
    // of 0 means failure, and then the second object is not tried.
    const bool registered =
        g_dbus_connection_register_object(m_connection, "/org/gnome/Mutter/IdleMonitor/Core", node->interfaces[0],
                                          &GnomeVTable, this, nullptr, nullptr) != 0 &&
        g_dbus_connection_register_object(m_connection, "/org/gnome/SessionManager", node->interfaces[1],
                                          &GnomeVTable, this, nullptr, nullptr) != 0;
    g_main_context_pop_thread_default(m_context);
    g_dbus_node_info_unref(node);
    bool named = registered;
    for (const char* name : {"org.gnome.Mutter.IdleMonitor", "org.gnome.SessionManager", "org.freedesktop.ScreenSaver"}) {
        // Flag 4 asks the bus not to queue for a name somebody else holds, and reply 1 means this
        // connection now owns it. A failed call leaves 0. One name missed makes the result false,
        // but the remaining names are still requested.
        GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        guint result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        named = named && result == 1;
    }
    return named;
}
