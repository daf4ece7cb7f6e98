// The idle time of an X server: the MIT-SCREEN-SAVER extension. (When the
// server goes away, Xlib ends the watcher with the session.)
#include "platform/idle/idle_sources.h"

#include "platform/x11/xwayland_check.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <unistd.h>

#include <cstdio>

namespace {

class CX11IdleSource : public CIdleSource {
public:
    explicit CX11IdleSource(Display* display) : m_display(display), m_info(XScreenSaverAllocInfo()) {}
    ~CX11IdleSource() override
    {
        if (m_info) XFree(m_info);
        if (m_mark) XDestroyWindow(m_display, m_mark);
        XCloseDisplay(m_display);
    }
    const char* Name() const override { return "the X server's MIT-SCREEN-SAVER extension"; }
    bool Alive() const override { return m_alive; }
    bool ClaimSession() override;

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
    Window m_mark = 0;
    XScreenSaverInfo* m_info;
    bool m_alive = true;
};

// The server drops a selection when its owner's connection ends, so a
// watcher that crashed leaves nothing held.
bool CX11IdleSource::ClaimSession()
{
    char name[64];
    std::snprintf(name, sizeof name, "_ZELMORA_IDLE_WATCH_S%d_%u", DefaultScreen(m_display),
                  static_cast<unsigned>(getuid()));
    const Atom selection = XInternAtom(m_display, name, False);
    m_mark = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    // Looking and taking under one grab: two watchers started together cannot both win.
    XGrabServer(m_display);
    const Window owner = XGetSelectionOwner(m_display, selection);
    if (owner == None) XSetSelectionOwner(m_display, selection, m_mark, CurrentTime);
    XUngrabServer(m_display);
    XSync(m_display, False);
    return owner == None;
}

}  // namespace

std::unique_ptr<CIdleSource> OpenX11IdleSource(const std::string& displayName, std::string& why)
{
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    Display* display = XOpenDisplay(name);
    if (!display) {
        const std::string shown = XDisplayName(name);
        why += shown.empty() ? std::string("no X display (DISPLAY is not set); ") : "no X display " + shown + "; ";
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
