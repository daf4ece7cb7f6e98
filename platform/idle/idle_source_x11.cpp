// The idle time of an X server: the MIT-SCREEN-SAVER extension. (When the
// server goes away, Xlib ends the watcher with the session.)
#include "platform/idle/idle_sources.h"

#include "platform/x11/xwayland_check.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

class CX11IdleSource : public CIdleSource {
public:
    explicit CX11IdleSource(Display* display) : m_display(display), m_info(XScreenSaverAllocInfo()) {}
    ~CX11IdleSource() override
    {
        if (m_info) XFree(m_info);
        XCloseDisplay(m_display);
    }
    const char* Name() const override { return "the X server's MIT-SCREEN-SAVER extension"; }
    bool Alive() const override { return m_alive; }

    std::optional<long long> IdleMs() override
    {
        if (!m_info || !XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), m_info)) {
            m_alive = false;
            return std::nullopt;
        }
        return static_cast<long long>(m_info->idle);
    }

private:
    Display* m_display;
    XScreenSaverInfo* m_info;
    bool m_alive = true;
};

}  // namespace

std::unique_ptr<CIdleSource> OpenX11IdleSource(const std::string& displayName, std::string& why)
{
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    Display* display = XOpenDisplay(name);
    if (!display) {
        why += std::string("no X display ") + XDisplayName(name) + "; ";
        return nullptr;
    }
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        why += "the X server has no MIT-SCREEN-SAVER extension; ";
        XCloseDisplay(display);
        return nullptr;
    }
    if (IsXWayland(display)) {
        why += "the X server is XWayland, which sees only the input of X programs; ";
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<CX11IdleSource>(display);
}
