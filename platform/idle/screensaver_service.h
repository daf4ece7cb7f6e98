// The programs that keep the session awake (video calls, films, slides).
//
// Where no one else serves it (a bare X11 session, sway...), the watcher
// serves org.freedesktop.ScreenSaver on the session bus, at
// /org/freedesktop/ScreenSaver and /ScreenSaver: Inhibit(application,
// reason) gives a cookie that UnInhibit(cookie) returns; a program that
// leaves the bus loses its inhibitors; SimulateUserActivity counts as input;
// GetActive says whether the saver runs. Where GNOME's session serves it,
// its session manager is asked (IsInhibited with the idle flag). On Wayland
// the compositor's idle notification itself respects idle inhibitors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

// The most inhibitors held at once; more are refused with an error.
constexpr std::size_t MaxInhibitors = 256;

class CScreenSaverService {
public:
    // `released` runs when the last inhibitor goes, `activity` when a program
    // reports the user's activity.
    CScreenSaverService(std::function<void()> released, std::function<void()> activity);
    ~CScreenSaverService();
    CScreenSaverService(const CScreenSaverService&) = delete;
    CScreenSaverService& operator=(const CScreenSaverService&) = delete;

    // Serves the interface when the name is free, else asks GNOME. A null
    // bus: nothing is inhibited.
    void Start(GDBusConnection* bus);
    bool Serving() const { return m_serving; }

    bool Inhibited();
    void SetSaverActive(bool active);

    // The bus's callbacks.
    void OnCall(const char* sender, const char* method, void* parameters, void* invocation);
    void OnNameOwnerChanged(const char* name, const char* newOwner);

private:
    struct SInhibitor {
        std::string Sender;  // the unique bus name of the program that holds it
    };
    void Drop(std::map<std::uint32_t, SInhibitor>::iterator it);

    std::function<void()> m_released, m_activity;
    GDBusConnection* m_bus = nullptr;
    bool m_serving = false;
    bool m_saverActive = false;
    unsigned m_objects[2] = {0, 0};
    unsigned m_ownerSignal = 0;
    std::uint32_t m_nextCookie = 1;
    std::map<std::uint32_t, SInhibitor> m_inhibitors;
};

// Asks the bus for a well-known name without queueing; true when it is ours.
bool TakeBusName(GDBusConnection* bus, const char* name);
