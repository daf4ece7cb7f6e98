// Test support for the layer-shell host: a private sway (headless wlroots
// back end, pixman renderer, no input devices) with outputs side by side,
// run as a test user of its own because sway refuses to run as root; its
// screenshots through grim, its window tree through swaymsg, keys through
// wtype, and short commands run with a deadline.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/wayland_support.h"
#include "tests/host/x11_support.h"

class CSway {
public:
    // Why sway cannot run here (not root, so no test user; a program
    // missing), or empty when it can.
    static std::string WhyNot();

    // An output of width x height pixels at a whole-number scale.
    struct SOutput {
        int Width = 0, Height = 0;
        int Scale = 1;
    };
    // `outputs` outputs of width x height pixels, left to right; throws when
    // sway does not come up.
    CSway(int outputs, int width, int height);
    // The outputs left to right, top edges aligned, each next to the
    // previous one's logical (scaled) width.
    explicit CSway(const std::vector<SOutput>& outputs);
    ~CSway();
    CSway(const CSway&) = delete;
    CSway& operator=(const CSway&) = delete;

    std::map<std::string, std::string> ClientEnvironment(std::map<std::string, std::string> more = {}) const;
    std::string Log() { return m_process->ErrorOutput(); }

    // swaymsg with the arguments; its output, empty on failure.
    std::string Message(const std::vector<std::string>& arguments);
    // The window tree's client windows (xdg-shell and XWayland views), as
    // "app_id fullscreen_mode" lines in the tree's order.
    std::vector<std::string> Views();
    // A screenshot of every output (grim); false on failure.
    bool Screenshot(SPicture& picture);
    // Types the text into whatever has the keyboard (wtype), after a second.
    bool Type(const std::string& text);

private:
    std::string m_runtimeDir;
    std::string m_socket;
    std::string m_ipcSocket;
    std::unique_ptr<CProcess> m_process;
};
