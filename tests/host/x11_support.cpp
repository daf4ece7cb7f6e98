// Xvfb, child processes and window inspection for the host tests.
#include "tests/host/x11_support.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Seconds come from the steady clock, so a change of the system time cannot stretch or cut short
// the deadlines in CProcess::Wait and WaitForPixels.
double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Call this only in a forked child, since execvp replaces the whole process. It searches PATH for
// the first argument and returns only on failure; the child then ends with 127, which the parent
// reads as an ordinary exit status.
[[noreturn]] void Exec(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so those must live until execvp has run.
    // The cast only suits its C signature; execvp does not write to the strings.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // The forked child has copies of the parent's stdio buffers and exit handlers; exit would
    // flush and run them a second time, _exit does not.
    _exit(127);
}

}  // namespace

// The pipe carries the display number and also serves as the start signal: read blocks until the
// server writes the number or the pipe closes.
CXvfb::CXvfb(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // Xvfb picks a free display number and writes it to the pipe.
        Exec({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
              std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"});
    }
    // The parent has to drop its own write end, or read would never see end of file when the
    // server dies early and the loop below would hang.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // No digit before end of file means the server ended first, for example because execvp failed.
    // Otherwise "7" and a newline give the name ":7".
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.c_str());
    if (!m_display) throw std::runtime_error("cannot connect to Xvfb");
}

CXvfb::~CXvfb()
{
    // Disconnect before stopping the server, because Xlib by default ends the whole program when
    // it finds a connection lost. The waitpid afterwards reaps the child so that no zombie stays
    // behind.
    if (m_display) XCloseDisplay(m_display);
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

namespace {

// Enough video memory for a screen of 4096 x 2304.
const char* const DummyConfiguration = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2304
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
)";

// Waits without a deadline and returns the exit status: 127 when the program could not be started,
// -1 when a signal ended it.
int RunQuietly(const std::vector<std::string>& arguments)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        Exec(arguments);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The checks stop at the first one that fails, so why names a single reason; it is left untouched
// when the result is true.
bool CXorgDummy::Available(std::string& why)
{
    if (access("/usr/lib/xorg/Xorg", X_OK) != 0 && access("/usr/bin/Xorg", X_OK) != 0) why = "Xorg is not installed";
    else if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0) why = "the dummy video driver is not installed";
    else if (access("/usr/bin/xrandr", X_OK) != 0) why = "xrandr is not installed";
    else if (geteuid() != 0) why = "Xorg reads a configuration file of our own only when run as root";
    else return true;
    return false;
}

CXorgDummy::CXorgDummy()
{
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array.
    char folder[] = "/tmp/zelmora-xorg-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    m_folder = folder;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server starts and reads it.
    std::ofstream(m_folder + "/xorg.conf") << DummyConfiguration;
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // Xorg picks a free display number and writes it to the pipe; the
        // configuration, its folder and the log are this server's own.
        Exec({"Xorg", "-displayfd", std::to_string(fds[1]), "-config", m_folder + "/xorg.conf", "-configdir",
              m_folder, "-logfile", m_folder + "/Xorg.log", "-nolisten", "tcp", "-noreset", "-novtswitch",
              "-sharevts"});
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // A constructor that throws gets no destructor call, so the folder with the log stays on disk
    // for reading.
    if (number.empty()) throw std::runtime_error("Xorg did not start; see its log in " + m_folder);
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.c_str());
    if (!m_display) throw std::runtime_error("cannot connect to Xorg");
}

CXorgDummy::~CXorgDummy()
{
    if (m_display) XCloseDisplay(m_display);
    // kill with a pid of -1 would signal every process the caller may signal, hence the guard.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    // The folder goes last, once the server has ended and no longer writes its log there.
    RunQuietly({"rm", "-rf", m_folder});
}

// The whole layout goes into one xrandr command, so a single exit status covers it. Monitors {800,
// 600, 0, 0} and {640, 480, 800, 0} become DUMMY0 with mode 800x600 at 0x0 and DUMMY1 with mode
// 640x480 at 800x0.
bool CXorgDummy::SetMonitors(const std::vector<SMonitor>& monitors)
{
    std::vector<std::string> layout{"xrandr", "-display", m_name};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::string output = "DUMMY" + std::to_string(i);
        const std::string mode = std::to_string(monitors[i].Width) + "x" + std::to_string(monitors[i].Height);
        // Each output has every mode of the server once added (again fails harmlessly).
        RunQuietly({"xrandr", "-display", m_name, "--addmode", output, mode});
        layout.insert(layout.end(), {"--output", output, "--mode", mode, "--pos",
                                     std::to_string(monitors[i].X) + "x" + std::to_string(monitors[i].Y)});
    }
    // Outputs that an earlier call used and this one does not are switched off: after three
    // monitors, a call with one turns off DUMMY1 and DUMMY2.
    for (int i = static_cast<int>(monitors.size()); i < m_outputsUsed; ++i)
        layout.insert(layout.end(), {"--output", "DUMMY" + std::to_string(i), "--off"});
    m_outputsUsed = std::max(m_outputsUsed, static_cast<int>(monitors.size()));
    return RunQuietly(layout) == 0;
}

// Standard error goes to a file, not a pipe, so the child cannot block on a full pipe and
// ErrorOutput can read at any time. The environment entries are applied on top of the inherited
// variables, inside the child, so the test's own environment stays as it is; an empty value
// removes the variable.
CProcess::CProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    char name[] = "/tmp/zelmora-stderr-XXXXXX";
    const int fd = mkstemp(name);
    m_errorFile = name;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fd, 2);
        for (const auto& [key, value] : environment) {
            if (value.empty()) unsetenv(key.c_str());
            else setenv(key.c_str(), value.c_str(), 1);
        }
        Exec(arguments);
    }
    close(fd);
}

CProcess::~CProcess()
{
    // Once Wait has reaped the child, its pid may belong to another process and must not be
    // signalled here.
    if (!m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    unlink(m_errorFile.c_str());
}

// Polls every 20 ms. The status is kept, so later calls after the end return the same result at
// once.
int CProcess::Wait(double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    while (!m_ended) {
        const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
        if (r == m_pid) {
            m_ended = true;
            break;
        }
        // The process is checked before the deadline, so even Wait(0) notices one that has already
        // ended. Exit statuses lie in 0 to 255 and cannot be mistaken for -1 or -2.
        if (Since(start) > seconds) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -2;
}

// Not const, because the poll may reap the child and record its status.
bool CProcess::IsRunning() { return Wait(0) == -1; }

void CProcess::Signal(int signal) const { kill(m_pid, signal); }

std::string CProcess::ErrorOutput()
{
    std::ifstream in(m_errorFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ZelmoraPath() { return std::string(ZELMORA_BINARY_DIR) + "/platform/x11/zelmora"; }

Window CreateTestWindow(Display* display, int width, int height)
{
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, BlackPixel(display, screen));
    // Events must be selected before mapping, or MapNotify could be missed and the loop below
    // would wait forever.
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // The comma operator fetches an event and then tests its type; other structure events are
    // dropped until the window is mapped.
    for (XEvent e; XWindowEvent(display, window, StructureNotifyMask, &e), e.type != MapNotify;) {
    }
    return window;
}

// The window must be viewable and the rectangle must lie inside it, otherwise XGetImage raises an
// X error. The mask keeps the 24 colour bits, so a pixel of 0xff000000 counts as black.
int CountLitPixels(Display* display, Window window, int x, int y, int width, int height)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return 0;
    int lit = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if ((XGetPixel(image, column, row) & 0xffffff) != 0) ++lit;
    XDestroyImage(image);
    return lit;
}

// Counts afresh every 50 ms. With seconds at 0 it returns false without looking at the window.
bool WaitForPixels(Display* display, Window window, int x, int y, int width, int height, int minimum, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    while (Since(start) < seconds) {
        if (CountLitPixels(display, window, x, y, width, height) >= minimum) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

Window FindWindowNamed(Display* display, const std::string& name)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are listed, so a window that a window manager has put
    // inside a frame is not found. They come from bottom to top, and the lowest match wins.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        char* windowName = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &windowName) && windowName) {
            if (name == windowName) found = children[i];
        }
        if (windowName) XFree(windowName);
    }
    if (children) XFree(children);
    return found;
}

// A timeout (-1) and a missing xdotool (127) both give false; the destructor of tool kills it if
// it still runs after ten seconds.
bool XdoTool(const std::string& display, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    CProcess tool(all, {{"DISPLAY", display}});
    return tool.Wait(10) == 0;
}

void SendDeleteWindow(Display* display, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask the server sends the event to the client that created the window. XSync
    // then pushes it out without waiting for a later Xlib call.
    XSendEvent(display, w, False, NoEventMask, &e);
    XSync(display, False);
}
