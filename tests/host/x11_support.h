// Test support for the X11 host: a private Xvfb server, child processes
// with a deadline, and looking at windows.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// An Xvfb server on a free display number for the life of the object.
class CXvfb {
public:
    CXvfb(int width = 320, int height = 240);
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    const std::string& Name() const { return m_name; }  // ":N"
    Display* Connection() const { return m_display; }   // a connection of the test's own

private:
    pid_t m_pid = -1;
    std::string m_name;
    Display* m_display = nullptr;
};

// An Xorg server with the dummy video driver, whose RandR outputs DUMMY0,
// DUMMY1... xrandr can lay out as monitors, on a free display number, with a
// configuration and log of its own in a temporary folder. Available() says
// whether this machine can run one (Xorg, the driver, root to read a config
// file outside /etc).
class CXorgDummy {
public:
    CXorgDummy();
    ~CXorgDummy();
    CXorgDummy(const CXorgDummy&) = delete;
    CXorgDummy& operator=(const CXorgDummy&) = delete;

    static bool Available(std::string& why);
    const std::string& Name() const { return m_name; }
    Display* Connection() const { return m_display; }

    // A monitor: width x height at (x, y) of the screen.
    struct SMonitor {
        int Width, Height, X, Y;
    };
    // Lays the outputs out as these monitors (DUMMY0 first) and turns the
    // other outputs off; true when xrandr succeeded.
    bool SetMonitors(const std::vector<SMonitor>& monitors);

private:
    pid_t m_pid = -1;
    std::string m_folder;
    std::string m_name;
    Display* m_display = nullptr;
    int m_outputsUsed = 0;
};

// A child process; killed at the end of the test if still running.
class CProcess {
public:
    CProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit status once the process ends within the time; -1 if it runs
    // on, -2 if a signal ended it.
    int Wait(double seconds);
    bool IsRunning();
    void Signal(int signal) const;
    // What the process wrote to standard error so far (after it ended: all).
    std::string ErrorOutput();

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    std::string m_errorFile;
};

// The zelmora program of this build.
std::string ZelmoraPath();

// A window of the default visual, mapped, with a black background.
Window CreateTestWindow(Display* display, int width, int height);

// How many pixels of a rectangle of the window are not black.
int CountLitPixels(Display* display, Window window, int x, int y, int width, int height);

// Waits until the rectangle has at least minimum lit pixels; false on timeout.
bool WaitForPixels(Display* display, Window window, int x, int y, int width, int height, int minimum, double seconds);

// The mapped top-level window with this name, or 0.
Window FindWindowNamed(Display* display, const std::string& name);

// Asks the window's client to close it, as a window manager's close button does.
void SendDeleteWindow(Display* display, Window w);

// Runs xdotool with the display; true when it succeeded.
bool XdoTool(const std::string& display, const std::vector<std::string>& arguments);
