// The idle watcher's sources, in the order they are tried.
#include "platform/idle/idle_sources.h"

std::unique_ptr<CIdleSource> OpenIdleSource(GDBusConnection* bus, const std::string& display, long long thresholdMs,
                                            std::function<void()> changed, std::string& why)
{
    if (auto source = OpenMutterIdleSource(bus, why)) return source;
    if (auto source = OpenWaylandIdleSource(thresholdMs, std::move(changed), why)) return source;
    return OpenX11IdleSource(display, why);
}
