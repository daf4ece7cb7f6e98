/*
 * Runs the zelmora program as a child process and judges it from outside, by the pixels in its
 * window, its error output and its exit status. The X11 tests use the fixture's own Xvfb and wait
 * until the saver has drawn before they send input, resize or destroy a window, since an earlier
 * event could miss it. Where a test expects the saver to go on, it makes it draw again before it
 * asks whether it is running. The ZelmoraProgram tests start it without a usable display and look
 * at the status and the messages. The last test leaves the start to XScreenSaver's daemon and
 * finds the saver through /proc.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include "tests/host/x11_fixture.h"
#include "tests/host/x11_support.h"
#include "tests/saver/support/temp_folder.h"

namespace {

TEST_F(X11Host, DrawsIntoAGivenWindowUntilTerminated)
{
    // The window belongs to the test's connection, so it outlives the saver and its pixels can be
    // read at any time.
    const Window w = CreateTestWindow(X(), 200, 150);
    CProcess saver(Saver({"-window-id", std::to_string(w)}), Environment());
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 200, 150, 200, 20)) << saver.ErrorOutput();
    // Input does not end a saver in a window it was handed.
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100", "click", "1", "key", "a"}));
    // Asking IsRunning right after the input could pass before the saver had read it; a new frame
    // shows that it got past those events.
    EXPECT_TRUE(DrawsAgain(X(), w, 200, 150));
    EXPECT_TRUE(saver.IsRunning());
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

TEST_F(X11Host, EndsWhenTheGivenWindowIsDestroyed)
{
    const Window w = CreateTestWindow(X(), 120, 90);
    CProcess saver(Saver({"/p", std::to_string(w)}), Environment());
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 120, 90, 50, 20)) << saver.ErrorOutput();
    XDestroyWindow(X(), w);
    // Xlib only queues the destroy request. Without the sync it might never be sent while the test
    // waits for the process.
    XSync(X(), False);
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

TEST_F(X11Host, RootDrawsIntoTheXScreenSaverWindow)
{
    const Window w = CreateTestWindow(X(), 160, 120);
    char id[32];
    // The saver gets the id as hexadecimal text, through XSCREENSAVER_WINDOW and not as an
    // argument.
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w));
    CProcess saver(Saver({"-root"}), Environment(id));
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 160, 120, 100, 20)) << saver.ErrorOutput();
    // The root window itself stays untouched.
    EXPECT_EQ(CountLitPixels(X(), DefaultRootWindow(X()), 200, 150, 100, 80), 0);
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0);
}

TEST_F(X11Host, FollowsTheSizeOfAResizedWindow)
{
    const Window w = CreateTestWindow(X(), 100, 80);
    CProcess saver(Saver({"-window-id", std::to_string(w)}), Environment());
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 100, 80, 50, 20)) << saver.ErrorOutput();
    // A viewport left at 100 x 80 would cover x 0 to 99 and y 140 to 219 of the new window. The
    // part checked below is x 150 to 299 and y 0 to 109, so the two do not overlap.
    XResizeWindow(X(), w, 300, 220);
    XSync(X(), False);
    // With the old viewport only the bottom-left 100x80 would be drawn; the
    // stars must reach the top right of the larger window.
    EXPECT_TRUE(WaitForPixels(X(), w, 150, 0, 150, 110, 20, 10)) << saver.ErrorOutput();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0);
}

// One input that must end full screen. Name becomes part of the test's name, so it must be unique
// and hold just letters, digits and underscores.
struct SEndingInput {
    const char* Name;
    std::vector<std::string> XdoTool;
};

// Joins the full-screen fixture with the parameter, so that each input runs as a test of its own
// with a new Xvfb and saver.
class FullScreenEnding : public FullScreen, public testing::WithParamInterface<SEndingInput> {};

TEST_P(FullScreenEnding, EndsOnInput)
{
    // Puts the pointer at a known place before the saver takes its start position; the pixel
    // counts are measured from here.
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess saver(Saver({"/s"}), Environment());
    // Start returns once the window has been drawn, when the start position is already taken. A
    // move sent sooner could become the start itself.
    ASSERT_NE(Start(saver), 0u) << saver.ErrorOutput();
    ASSERT_TRUE(XdoTool(m_x.Name(), GetParam().XdoTool));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

// From (100, 100) to (103, 102) is 3 + 2 = 5 when the axes are added, but about 3.6 in a straight
// line, so this row also tells the two measures apart.
INSTANTIATE_TEST_SUITE_P(Inputs, FullScreenEnding, testing::Values(
    SEndingInput{"Key", {"key", "a"}},
    SEndingInput{"Button", {"click", "1"}},
    SEndingInput{"FiveDiagonalPixels", {"mousemove", "103", "102"}}),
    [](const testing::TestParamInfo<SEndingInput>& info) { return std::string(info.param.Name); });

TEST_F(FullScreen, EndsWhenAnotherWindowTakesTheFocus)
{
    // Made before the saver starts, so that the change of focus is the one thing that happens to
    // it afterwards.
    const Window other = CreateTestWindow(X(), 50, 50);
    CProcess saver(Saver({"/s"}), Environment());
    const Window w = Start(saver);
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    // Shows that the saver runs on with the other window merely present, so the end below comes
    // from the focus.
    ASSERT_TRUE(DrawsAgain(X(), w, 320, 240));
    XSetInputFocus(X(), other, RevertToParent, CurrentTime);
    XSync(X(), False);
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

TEST_F(FullScreen, MotionOfFourPixelsDoesNotEndButFiveDoes)
{
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    CProcess saver(Saver({"/s"}), Environment());
    const Window w = Start(saver);
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    // Both places are 4 pixels from the start: 4 + 0, then 2 + 2. The way travelled is 8 by then,
    // so a saver that added up its moves would end here.
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "104", "100"}));
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "102", "98"}));
    EXPECT_TRUE(DrawsAgain(X(), w, 320, 240));
    EXPECT_TRUE(saver.IsRunning());
    // 5 + 0 from the start, though it is 3 + 2 from the last place as well.
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "105", "100"}));
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
    EXPECT_EQ(FindWindowNamed(X(), "Screen Saver"), 0u);
}

// The position of a top-level window in the stacking order (higher is in
// front), or -1.
int StackingPosition(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int position = -1;
    // XQueryTree lists the children from bottom to top, so the index is the stacking position. It
    // covers direct children of the root; a window inside another one gives -1.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == window) position = static_cast<int>(i);
    // The list belongs to the caller, and is null when the root has no children.
    if (children) XFree(children);
    return position;
}

TEST_F(FullScreen, ASecondSaverBringsTheFirstToTheFrontAndEnds)
{
    CProcess first(Saver({"/s"}), Environment());
    const Window w = Start(first);
    ASSERT_NE(w, 0u) << first.ErrorOutput();
    // Another window comes in front of the saver.
    const Window other = CreateTestWindow(X(), 60, 60);
    XRaiseWindow(X(), other);
    XSync(X(), False);
    // Makes sure that the first saver really is behind, or its place in front later would prove
    // nothing.
    ASSERT_LT(StackingPosition(X(), w), StackingPosition(X(), other));

    CProcess second(Saver({"/s"}), Environment());
    // The second saver must end by itself with status 0; the test sends it no input and no signal.
    EXPECT_EQ(second.Wait(20), 0) << second.ErrorOutput();
    EXPECT_GT(StackingPosition(X(), w), StackingPosition(X(), other));
    // The first saver goes on drawing in its one window.
    EXPECT_EQ(FindWindowNamed(X(), "Screen Saver"), w);
    // Cleared first, so that the pixels counted next come from new frames and not from those drawn
    // before.
    XClearArea(X(), w, 0, 0, 0, 0, False);
    XSync(X(), False);
    EXPECT_TRUE(WaitForPixels(X(), w, 0, 0, 320, 240, 200, 10));
    EXPECT_TRUE(first.IsRunning()) << first.ErrorOutput();

    // A saver that crashed leaves nothing held: the next one opens its window.
    first.Signal(SIGKILL);
    // Waits until the first process is gone; a third saver started sooner could still find it and
    // end like the second.
    first.Wait(10);
    CProcess third(Saver({"/s"}), Environment());
    EXPECT_NE(Start(third), 0u) << third.ErrorOutput();
    EXPECT_TRUE(third.IsRunning()) << third.ErrorOutput();
}

TEST_F(X11Host, EndsWhenTheProcessThatStartedItEnds)
{
    const Window w = CreateTestWindow(X(), 120, 90);
    const std::string pidFile = m_folder / "pid";
    // The shell loops until this file exists, so the test decides when it ends. In its script $0
    // is the program, $1 the folder, $2 the pid file and $3 this marker.
    const std::string marker = m_folder / "drawing";
    // A shell starts the saver in the background and ends once the saver draws.
    CProcess shell({"sh", "-c",
                    "\"$0\" -window-id " + std::to_string(w) + " --folder \"$1\" & echo $! > \"$2\"; "
                    "while [ ! -e \"$3\" ]; do sleep 0.05; done",
                    ZelmoraPath(), m_folder.Path(), pidFile, marker},
                   Environment());
    // The saver must be drawing before its parent goes, or the test would cover a parent lost
    // during the start instead.
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 120, 90, 50, 20));
    EXPECT_TRUE(shell.IsRunning());
    m_folder.WriteFile("drawing", "");
    // The shell writes the pid before it starts to loop, so after its end the file is complete.
    ASSERT_EQ(shell.Wait(10), 0);
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    // Also guards the kill below: a pid of 0 would send the signal to the test's own process
    // group.
    ASSERT_GT(pid, 0);
    // Gone, or a zombie waiting for its new parent to reap it.
    auto ended = [pid] {
        // The saver is the shell's child and not the test's, so it cannot be waited for and /proc
        // has to tell. If the file is gone, the first read fails and that counts as ended.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        return !(stat >> pidText >> name >> state) || state == "Z" || state == "X";
    };
    const auto start = std::chrono::steady_clock::now();
    while (!ended() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) Pause(0.05);
    EXPECT_TRUE(ended());
    // Leaves no saver behind when the test has failed.
    if (!ended()) kill(pid, SIGKILL);
}

TEST_F(X11Host, OwnWindowOpensAndFollowsItsSize)
{
    // Without a window id the saver opens its own window, and the test has to find it by its
    // title.
    CProcess saver(Saver({"-window", "-geometry", "160x120"}), Environment());
    Window w = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!w && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        Pause(0.05);
        w = FindWindowNamed(X(), "Zelmora");
    }
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 160, 120, 100, 20));
    XResizeWindow(X(), w, 300, 220);
    XSync(X(), False);
    EXPECT_TRUE(WaitForPixels(X(), w, 150, 0, 150, 110, 20, 10));
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(10), 0);
}

TEST_F(X11Host, OwnWindowEndsWhenClosed)
{
    CProcess saver(Saver({"-window", "-geometry", "160x120"}), Environment());
    Window w = 0;
    const auto start = std::chrono::steady_clock::now();
    // Also stops when the saver has ended, so that a failed start is reported at once and not
    // after 20 s.
    while (!w && saver.IsRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        Pause(0.05);
        w = FindWindowNamed(X(), "Zelmora");
    }
    ASSERT_NE(w, 0u) << saver.ErrorOutput();
    ASSERT_TRUE(WaitForPixels(X(), w, 0, 0, 160, 120, 100, 20)) << saver.ErrorOutput();
    // Asks the program to close its window. Destroying the window from here would test its loss
    // instead, as EndsWhenTheGivenWindowIsDestroyed does.
    SendDeleteWindow(X(), w);
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
    EXPECT_EQ(FindWindowNamed(X(), "Zelmora"), 0u);
}

// A server on 127.0.0.1 that takes connections and never answers.
class CSilentServer {
public:
    // Once listen has succeeded the kernel completes connections by itself, so a client can
    // connect before TakeRequest accepts it.
    CSilentServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays 0, which lets the system choose a free one; getsockname then reads which
        // it was. Tests running side by side so do not compete for a fixed port.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
    }
    ~CSilentServer()
    {
        // m_client stays -1 when no connection was accepted.
        if (m_client >= 0) close(m_client);
        close(m_listener);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Waits for a request and returns its first bytes ("" after the time).
    std::string TakeRequest(double seconds)
    {
        pollfd fd{m_listener, POLLIN, 0};
        // poll gives 1 when a connection is waiting, 0 when the time is up and -1 on an error; the
        // last two both return "".
        if (poll(&fd, 1, static_cast<int>(seconds * 1000)) != 1) return "";
        // Kept open in the member until the destructor. Closing it here would end the download,
        // which is meant to hang.
        m_client = accept(m_listener, nullptr, nullptr);
        char buffer[256] = {};
        pollfd in{m_client, POLLIN, 0};
        // The time counts anew for the data, so a call with 20 may take up to 40 s.
        if (m_client < 0 || poll(&in, 1, static_cast<int>(seconds * 1000)) != 1) return "";
        // One read of at most 255 bytes, which may be just a part of the request; the test needs
        // no more than the start of its first line.
        const ssize_t n = read(m_client, buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
    }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_port = 0;
};

// A download that hangs does not keep the full-screen saver from ending on
// input (the server would hold it 15 s before the download gave up).
TEST_F(FullScreen, InputEndsItDuringADownload)
{
    // Declared before the saver and so destroyed after it: the connection stays open for as long
    // as the saver runs.
    CSilentServer server;
    ASSERT_TRUE(XdoTool(m_x.Name(), {"mousemove", "100", "100"}));
    // The arguments are put together here because Saver() would add --folder with a system that is
    // already there.
    CProcess saver({ZelmoraPath(), "/s", "--archive", server.Address()}, Environment());
    // The request shows that the download has begun. Start would not do here, as it waits for a
    // drawn picture.
    const std::string request = server.TakeRequest(20);
    ASSERT_NE(request.find("GET /SOD_archive/"), std::string::npos) << saver.ErrorOutput();
    ASSERT_NE(FindWindowNamed(X(), "Screen Saver"), 0u);
    ASSERT_TRUE(XdoTool(m_x.Name(), {"key", "a"}));
    // 10 s is less than the 15 s of the download, so a saver that waited for it to give up would
    // fail.
    EXPECT_EQ(saver.Wait(10), 0) << saver.ErrorOutput();
}

TEST(ZelmoraProgram, ExitStatusWithoutADisplay)
{
    // Both display variables are empty, so a command that needs a display must fail.
    const std::map<std::string, std::string> noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ZELMORA_HOST", ""}};
    struct SCase {
        std::vector<std::string> Arguments;
        int ExitCode;
    };
    // Status 2 is for arguments it cannot use, such as -window-id without its id; 1 is for a
    // command that needs a display and has none; 0 is for one that needs no display.
    for (const SCase& c : {SCase{{"/x"}, 2}, SCase{{"-window-id"}, 2}, SCase{{"/a"}, 0}, SCase{{"--help"}, 0},
                           SCase{{"/s"}, 1}, SCase{{"-window-id", "0x1234"}, 1}, SCase{{"/c"}, 1},
                           // The bare letters reach the display like their prefixed forms.
                           SCase{{"s"}, 1}, SCase{{"p", "12345"}, 1}, SCase{{"c"}, 1}, SCase{{"a"}, 0}}) {
        std::vector<std::string> arguments = {ZelmoraPath()};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        CProcess p(arguments, noDisplay);
        EXPECT_EQ(p.Wait(20), c.ExitCode) << c.Arguments[0] << ": " << p.ErrorOutput();
        if (c.ExitCode == 2) {
            EXPECT_NE(p.ErrorOutput().find("usage: zelmora"), std::string::npos);
        }
    }
}

TEST(ZelmoraProgram, AWaylandDisplayThatIsNotThereFallsBackToX11UnlessAskedFor)
{
    // An empty folder as the runtime directory, so the named Wayland socket cannot exist there.
    CTempFolder runtime;
    // With an empty host the saver tries Wayland and then X11, and both fail; with "wayland" it
    // stops after the first. The status is 1 either way, so the messages have to tell the two
    // apart.
    for (const char* host : {"", "wayland"}) {
        SCOPED_TRACE(host);
        CProcess p({ZelmoraPath(), "/s"}, {{"DISPLAY", ""},
                                           {"WAYLAND_DISPLAY", "zelmora-no-such-display"},
                                           {"XDG_RUNTIME_DIR", runtime.Path()},
                                           {"ZELMORA_HOST", host}});
        EXPECT_EQ(p.Wait(20), 1);
        const std::string said = p.ErrorOutput();
        EXPECT_NE(said.find("cannot connect to the Wayland display zelmora-no-such-display"), std::string::npos) << said;
        // Asked for Wayland, it does not try X11.
        EXPECT_EQ(said.find("cannot open the display") != std::string::npos, *host == '\0') << said;
    }
}

}  // namespace

namespace {

// The pid of a running zelmora started as `path` and the window XScreenSaver
// handed it, from /proc.
bool FindRunningZelmora(const std::string& path, pid_t& pid, Window& window)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries whose names are made of digits; the others in /proc are passed
        // over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string program;
        // The arguments in cmdline are separated by zero bytes, so the first piece is the program
        // as it was started. If the process has ended meanwhile, the piece is empty and does not
        // match.
        std::getline(cmdline, program, '\0');
        if (program != path) continue;
        std::ifstream environ(entry.path() / "environ");
        for (std::string variable; std::getline(environ, variable, '\0');) {
            unsigned long id = 0;
            // rfind from position 0 tests for the prefix, which is 20 characters long. Base 0
            // reads both 0x and decimal numbers. An empty value gives 0 and is passed over, so pid
            // and window are set together or not at all.
            if (variable.rfind("XSCREENSAVER_WINDOW=", 0) == 0 &&
                (id = std::strtoul(variable.c_str() + 20, nullptr, 0)) != 0) {
                pid = static_cast<pid_t>(std::stol(name));
                window = static_cast<Window>(id);
                return true;
            }
        }
    }
    return false;
}

// A zombie counts as ended, because its parent may not have collected it yet.
bool ProcessEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z" || state == "X";
}

}  // namespace

// The real XScreenSaver daemon runs zelmora from its programs list. The
// daemon refuses to run as root, so as root it runs as the user nobody.
TEST_F(X11Host, XScreenSaverRunsItAndItDraws)
{
    if (access("/usr/bin/xscreensaver", X_OK) != 0) GTEST_SKIP() << "xscreensaver is not installed";
    std::vector<std::string> asUser;
    std::string zelmora = ZelmoraPath();
    if (geteuid() == 0) {
        // Stays empty for an ordinary user, and the commands then run unchanged.
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        chmod(m_folder.Path().c_str(), 0777);  // the daemon's home, the systems and the settings
        // The build tree may lie where nobody cannot reach it (under /root):
        // nobody runs a copy from the test's own folder.
        zelmora = m_folder.Path() + "/zelmora";
        // From here on zelmora names the copy, both in the programs list and in the search through
        // /proc, which compares the whole path.
        std::filesystem::copy_file(ZelmoraPath(), zelmora, std::filesystem::copy_options::overwrite_existing);
        chmod(zelmora.c_str(), 0755);
    }
    // The double backslash puts a backslash and an n into the file, which ends the entry in
    // XScreenSaver's list; the newline after it ends the line.
    const std::string programs =
        "programs: GL: " + zelmora + " --root --folder " + m_folder.Path() + " \\n\n";
    // Mode one with entry 0 selects the single program listed. With the timeout at an hour the
    // saver starts by the command below and not by idle time.
    m_folder.WriteFile(".xscreensaver", "mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\n"
                                        "unfade: False\ntimeout: 1:00:00\n" + programs);
    auto environment = Environment();
    // The daemon reads .xscreensaver from its home, so this must be the folder just written to.
    environment["HOME"] = m_folder.Path();
    auto command = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), asUser.begin(), asUser.end());
        return arguments;
    };
    CProcess daemon(command({"xscreensaver", "-no-splash"}), environment);
    // The daemon needs a moment before it takes commands.
    bool activated = false;
    // Up to 40 tries with a pause of 0.25 s, at least 10 s in all before it gives up. A status of
    // 0 means that the daemon took the command.
    for (int attempt = 0; attempt < 40 && !activated; ++attempt) {
        Pause(0.25);
        CProcess activate(command({"xscreensaver-command", "-activate"}), environment);
        activated = activate.Wait(10) == 0;
    }
    ASSERT_TRUE(activated) << daemon.ErrorOutput();

    pid_t pid = 0;
    Window window = 0;
    const auto start = std::chrono::steady_clock::now();
    // The daemon starts the program some time after it has taken the command, so the search is
    // repeated. Until it succeeds pid stays 0, which the check below relies on.
    while (!FindRunningZelmora(zelmora, pid, window) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        Pause(0.1);
    ASSERT_NE(pid, 0) << daemon.ErrorOutput();
    // The daemon made this window, so its size has to be asked for before its pixels can be
    // counted.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(X(), window, &attributes));
    EXPECT_TRUE(WaitForPixels(X(), window, 0, 0, attributes.width, attributes.height, 500, 20)) << daemon.ErrorOutput();

    // Ending the daemon ends the saver it started.
    daemon.Signal(SIGTERM);
    // -1 means that it was still running after 20 s.
    EXPECT_NE(daemon.Wait(20), -1);  // ended, by its own exit or by the signal
    const auto end = std::chrono::steady_clock::now();
    while (!ProcessEnded(pid) && std::chrono::steady_clock::now() - end < std::chrono::seconds(10)) Pause(0.05);
    EXPECT_TRUE(ProcessEnded(pid));
    // Reached with a pid found in /proc, since the check above has ruled out 0.
    if (!ProcessEnded(pid)) kill(pid, SIGKILL);
}
