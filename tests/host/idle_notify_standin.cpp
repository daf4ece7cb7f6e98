// A stand-in compositor with ext-idle-notify-v1, for the idle watcher's test.
#include "tests/host/idle_notify_standin.h"

#include "ext-idle-notify-v1-server-protocol.h"

#include <wayland-server.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

CIdleNotifyStandIn* Of(wl_resource* resource)
{
    return static_cast<CIdleNotifyStandIn*>(wl_resource_get_user_data(resource));
}

void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct ext_idle_notification_v1_interface NotificationImplementation = {Destroy};

void GetIdleNotification(wl_client* client, wl_resource* notifier, std::uint32_t id, std::uint32_t timeout,
                         wl_resource*)
{
    wl_resource* notification = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
    // The last argument runs however the resource ends, by the client's destroy request or by its
    // disconnecting, so the list keeps no dead pointer.
    wl_resource_set_implementation(notification, &NotificationImplementation, Of(notifier), [](wl_resource* r) {
        Of(r)->OnNotificationGone(r);
    });
    Of(notifier)->OnNotification(notification, timeout);
}

const struct ext_idle_notifier_v1_interface NotifierImplementation = {Destroy, GetIdleNotification};

void Release(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// The seat announces no capabilities, so a client has no cause to ask for a device; one that does
// gets a fatal protocol error.
void GetNothing(wl_client* client, wl_resource*, std::uint32_t) { wl_client_post_no_memory(client); }

const struct wl_seat_interface SeatImplementation = {GetNothing, GetNothing, GetNothing, Release};

void BindSeat(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
{
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(std::min(version, 5u)), id);
    wl_resource_set_implementation(seat, &SeatImplementation, data, nullptr);
    wl_seat_send_capabilities(seat, 0);
}

void BindNotifier(wl_client* client, void* data, std::uint32_t, std::uint32_t id)
{
    wl_resource* notifier = wl_resource_create(client, &ext_idle_notifier_v1_interface, 1, id);
    wl_resource_set_implementation(notifier, &NotifierImplementation, data, nullptr);
}

}  // namespace

CIdleNotifyStandIn::CIdleNotifyStandIn(const std::string& runtimeDir)
{
    // Must come before the socket is added, since libwayland reads this variable to place it. It
    // changes the whole process's environment and stays set.
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    m_display = wl_display_create();
    const char* socket = wl_display_add_socket_auto(m_display);
    if (!socket) throw std::runtime_error("the stand-in compositor has no socket");
    m_socket = socket;
    wl_global_create(m_display, &wl_seat_interface, 5, this, BindSeat);
    wl_global_create(m_display, &ext_idle_notifier_v1_interface, 1, this, BindNotifier);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_wake = wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_wakeFd, WL_EVENT_READABLE,
                                  [](int, std::uint32_t, void* data) {
                                      return static_cast<CIdleNotifyStandIn*>(data)->OnWake();
                                  },
                                  this);
    // Started last, when the globals and the wake source exist. Flushing at the top of each turn
    // sends out what the previous dispatch queued; the 50 ms limit bounds how long a quit goes
    // unnoticed.
    m_thread = std::thread([this] {
        wl_event_loop* loop = wl_display_get_event_loop(m_display);
        while (!m_quit) {
            wl_display_flush_clients(m_display);
            wl_event_loop_dispatch(loop, 50);
        }
    });
}

CIdleNotifyStandIn::~CIdleNotifyStandIn()
{
    m_quit = true;
    // After the join this thread alone touches the display, so OnNotificationGone can run from
    // here while the clients are destroyed.
    m_thread.join();
    wl_event_source_remove(m_wake);
    close(m_wakeFd);
    wl_display_destroy_clients(m_display);
    wl_display_destroy(m_display);
}

std::vector<unsigned> CIdleNotifyStandIn::Timeouts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeouts;
}

void CIdleNotifyStandIn::OnNotification(wl_resource* notification, unsigned timeout)
{
    m_notifications.push_back(notification);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeouts.push_back(timeout);
}

void CIdleNotifyStandIn::OnNotificationGone(wl_resource* notification)
{
    m_notifications.erase(std::remove(m_notifications.begin(), m_notifications.end(), notification),
                          m_notifications.end());
}

void CIdleNotifyStandIn::Post(bool idled)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(idled);
    }
    // Queued first, signalled second, so the wake-up finds the event.
    const std::uint64_t one = 1;
    (void)!write(m_wakeFd, &one, sizeof one);
}

int CIdleNotifyStandIn::OnWake()
{
    // One read clears the counter: two posts before a wake-up give a count of 2 and one call,
    // which sends both in order.
    std::uint64_t count = 0;
    (void)!read(m_wakeFd, &count, sizeof count);
    std::vector<bool> posted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        posted.swap(m_posted);
    }
    for (bool idled : posted)
        for (wl_resource* n : m_notifications) {
            if (idled) ext_idle_notification_v1_send_idled(n);
            else ext_idle_notification_v1_send_resumed(n);
        }
    return 0;
}
