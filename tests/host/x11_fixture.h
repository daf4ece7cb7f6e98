// The fixtures of the X11 host's tests: an Xvfb, a folder with one bright
// system and a private settings store and cache; full screen started and
// found.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/x11_support.h"
#include "tests/saver/support/temp_folder.h"

// A bright system: a big lit planet and plenty of stars.
inline const char* const BrightSystem =
    "Environment Settings\r\nStarsNumber\t6000\r\n\r\n"
    "Planet\r\nName\t\"Sun\"\r\nRadius\t3\r\nMass\t10\r\nLightSource\t1\r\nPosition\t0,0,0\r\n";

inline void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Clears the window and waits for the saver to draw into it again: proof
// that it is running and has handled every event sent before. A frame may
// land between the clear and the look that checks it, so the clear is tried
// again a few times before it counts as not working.
inline bool DrawsAgain(Display* display, Window w, int width, int height)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        XClearArea(display, w, 0, 0, 0, 0, False);
        XSync(display, False);
        if (CountLitPixels(display, w, 0, 0, width, height) <= width * height / 50)
            return WaitForPixels(display, w, 0, 0, width, height, 50, 10);
    }
    return false;  // the window never showed cleared
}

// An Xvfb, a folder with one system and a private settings store and cache.
class X11Host : public testing::Test {
protected:
    X11Host()
    {
        m_folder.WriteFile("bright.zlm", BrightSystem);
    }

    std::map<std::string, std::string> Environment(const std::string& xscreensaverWindow = "") const
    {
        return {{"DISPLAY", m_x.Name()},
                {"WAYLAND_DISPLAY", ""},  // X11 even when the tests run in a Wayland session
                {"ZELMORA_HOST", ""},
                {"ZELMORA_SETTINGS_FILE", m_folder / "settings"},
                {"XDG_DATA_HOME", m_folder / "data"},
                {"XSCREENSAVER_WINDOW", xscreensaverWindow}};
    }
    std::vector<std::string> Saver(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), ZelmoraPath());
        arguments.push_back("--folder");
        arguments.push_back(m_folder.Path());
        return arguments;
    }
    Display* X() const { return m_x.Connection(); }

    CTempFolder m_folder;
    CXvfb m_x{320, 240};
};

// Full screen: started, then ended (or not) by input.
class FullScreen : public X11Host {
protected:
    Window Start(CProcess& saver)
    {
        const auto start = std::chrono::steady_clock::now();
        Window w = 0;
        while (!w && std::chrono::steady_clock::now() - start < std::chrono::seconds(20) && saver.IsRunning()) {
            Pause(0.05);
            w = FindWindowNamed(X(), "Screen Saver");
        }
        // Drawing: past its start, with its grabs and its pointer position taken.
        if (w && !WaitForPixels(X(), w, 0, 0, 320, 240, 200, 20)) return 0;
        return w;
    }
};

