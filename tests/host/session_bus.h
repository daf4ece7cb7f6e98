// Test support for the idle watcher: a private session bus (dbus-daemon) in
// a folder of its own, and a client connection to it that keeps inhibitors
// or stands in for GNOME's idle monitor and session manager.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "tests/host/x11_support.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

class CSessionBus {
public:
    // Starts dbus-daemon on a socket in `folder`; throws when it does not come up.
    explicit CSessionBus(const std::string& folder);
    const std::string& Address() const { return m_address; }

private:
    std::string m_address;
    std::unique_ptr<CProcess> m_daemon;
};

// A connection of the test's own to the bus, with its own main loop on a
// thread, so that it can serve objects while the test waits.
class CBusClient {
public:
    explicit CBusClient(const std::string& address);
    ~CBusClient();
    CBusClient(const CBusClient&) = delete;
    CBusClient& operator=(const CBusClient&) = delete;

    // org.freedesktop.ScreenSaver's Inhibit: the cookie, or 0 with the error in `error`.
    unsigned Inhibit(const std::string& application, std::string* error = nullptr);
    bool UnInhibit(unsigned cookie);
    bool HasOwner(const std::string& name);

    // Stands in for mutter's idle monitor (GetIdletime answers IdleMs) and
    // GNOME's session manager (IsInhibited answers Inhibited), and holds
    // org.freedesktop.ScreenSaver as GNOME's session does; true when every
    // name was had.
    bool StandInForGnome();
    std::atomic<long long> IdleMs{0};
    std::atomic<bool> Inhibited{false};
    std::atomic<int> IdleQueries{0};

private:
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_connection = nullptr;
    std::thread m_thread;
};
