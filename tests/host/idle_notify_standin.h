// Test support for the idle watcher on Wayland: a stand-in compositor of a
// few lines (libwayland-server) that offers a seat and ext-idle-notify-v1,
// and sends "idled" and "resumed" when the test says so. (No compositor in
// Debian 12 offers that protocol.)
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_display;
struct wl_event_source;
struct wl_resource;

class CIdleNotifyStandIn {
public:
    // Listens on a socket of its own in `runtimeDir` (XDG_RUNTIME_DIR).
    explicit CIdleNotifyStandIn(const std::string& runtimeDir);
    ~CIdleNotifyStandIn();
    CIdleNotifyStandIn(const CIdleNotifyStandIn&) = delete;
    CIdleNotifyStandIn& operator=(const CIdleNotifyStandIn&) = delete;

    const std::string& Socket() const { return m_socket; }  // WAYLAND_DISPLAY
    // The timeouts of the notifications asked for so far, in milliseconds.
    std::vector<unsigned> Timeouts();
    // Sends the event to every notification.
    void SendIdled() { Post(true); }
    void SendResumed() { Post(false); }

    // The server's callbacks.
    void OnNotification(wl_resource* notification, unsigned timeout);
    void OnNotificationGone(wl_resource* notification);
    int OnWake();

private:
    void Post(bool idled);

    std::string m_socket;
    wl_display* m_display = nullptr;
    wl_event_source* m_wake = nullptr;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::mutex m_mutex;
    std::vector<unsigned> m_timeouts;
    std::vector<wl_resource*> m_notifications;  // only on the server's thread
    std::vector<bool> m_posted;                 // events to send, guarded
};
