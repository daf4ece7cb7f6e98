// Where the idle watcher learns how long the session has been idle:
//   GNOME (mutter, on X11 or Wayland): org.gnome.Mutter.IdleMonitor's
//     GetIdletime on the session bus;
//   Wayland compositors with ext-idle-notify-v1: a notification whose
//     timeout is the threshold (it respects the compositor's idle inhibitors);
//   X11: the MIT-SCREEN-SAVER extension's idle time (not on XWayland, which
//     sees only the input of X programs).
// They are tried in that order.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

class CIdleSource {
public:
    virtual ~CIdleSource() = default;
    // For messages: "GNOME's idle monitor", ...
    virtual const char* Name() const = 0;
    // The session's idle time in milliseconds now; empty when only known to
    // be below the threshold (the source calls `changed` when that changes).
    virtual std::optional<long long> IdleMs() = 0;
    // False once the source is gone (the compositor or X server ended).
    virtual bool Alive() const = 0;
    // Without a session bus: marks this watcher as the session's where the
    // source can (an X selection); false when another watcher holds the mark.
    virtual bool ClaimSession() { return true; }
};

// The first source that this session offers, or null with the reasons in
// `why`. `bus` may be null (no session bus); `display` is -display's value
// (empty: $DISPLAY). `changed` is called from the main loop when a source
// that tells of crossings has one.
std::unique_ptr<CIdleSource> OpenIdleSource(GDBusConnection* bus, const std::string& display, long long thresholdMs,
                                            std::function<void()> changed, std::string& why);

// Each source, for the factory.
std::unique_ptr<CIdleSource> OpenMutterIdleSource(GDBusConnection* bus, std::string& why);
std::unique_ptr<CIdleSource> OpenWaylandIdleSource(long long thresholdMs, std::function<void()> changed,
                                                   std::string& why);
std::unique_ptr<CIdleSource> OpenX11IdleSource(const std::string& display, std::string& why);
