// sway for the layer-shell host tests.
#include "tests/host/sway_support.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

// Runs a private headless sway for tests and drives it through command-line tools. A test asks
// WhyNot first; then the constructor makes a system user, a runtime folder and a config, starts
// sway and waits until its sockets and outputs are there. The runtime folder ties the rest
// together: it holds the config, the sockets and the screenshot, ClientEnvironment points the
// tools at it, and the destructor removes it once sway has been stopped.
const char* const TestUser = "zelmora-sway-test";

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool OnPath(const std::string& program)
{
    return RunCommand({"sh", "-c", "command -v " + program}, {}, 10) == 0;
}

// The test user, made once (under a lock: tests run in parallel).
bool EnsureTestUser()
{
    if (getpwnam(TestUser)) return true;
    const int lock = open("/tmp/zelmora-sway-test-user.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) flock(lock, LOCK_EX);
    // Looked up again under the lock: another test process may have made the user during the wait,
    // and useradd fails for a name that exists.
    bool made = getpwnam(TestUser) != nullptr;
    if (!made)
        made = RunCommand({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                           "/usr/sbin/nologin", TestUser},
                          {}, 30) == 0;
    if (lock >= 0) close(lock);
    return made && getpwnam(TestUser) != nullptr;
}

}  // namespace

std::string CSway::WhyNot()
{
    for (const char* program : {"sway", "swaymsg", "grim", "wtype", "foot", "runuser", "useradd"})
        if (!OnPath(program)) return std::string(program) + " is not installed (scripts/install-deps)";
    if (geteuid() != 0) return "sway refuses root, and making its test user needs root";
    return "";
}

CSway::CSway(int outputs, int width, int height) : CSway(std::vector<SOutput>(static_cast<std::size_t>(outputs), {width, height, 1})) {}

CSway::CSway(const std::vector<SOutput>& layout)
{
    const int outputs = static_cast<int>(layout.size());
    if (!EnsureTestUser()) throw std::runtime_error("cannot make the test user");
    // Points to storage that a later getpwnam may overwrite, so no other lookup may come before
    // the last use of user below.
    const passwd* user = getpwnam(TestUser);
    char folder[] = "/tmp/zelmora-sway-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make a runtime folder");
    m_runtimeDir = folder;
    if (chown(folder, user->pw_uid, user->pw_gid) != 0) throw std::runtime_error("cannot hand the folder over");
    chmod(folder, 0700);
    // Outputs side by side; no XWayland, no bar, no borders.
    std::string config = "xwayland disable\ndefault_border none\n";
    int x = 0;
    for (int i = 0; i < outputs; ++i) {
        const SOutput& o = layout[static_cast<std::size_t>(i)];
        config += "output HEADLESS-" + std::to_string(i + 1) + " mode " + std::to_string(o.Width) + "x" +
                  std::to_string(o.Height) + " position " + std::to_string(x) + " 0 scale " +
                  std::to_string(o.Scale) + "\n";
        // Modes are in physical pixels but positions in logical ones. Outputs 400 wide at scale 1
        // and 800 wide at scale 2 stand at 0 and 400, each taking 400 of the layout.
        x += o.Width / o.Scale;
    }
    const std::string configPath = m_runtimeDir + "/config";
    if (FILE* file = std::fopen(configPath.c_str(), "w")) {
        std::fputs(config.c_str(), file);
        std::fclose(file);
    }
    chown(configPath.c_str(), user->pw_uid, user->pw_gid);
    // env -i drops the test's own environment, so sway starts with just what is listed here and
    // nothing of a surrounding desktop session. The pixman renderer draws without a GPU, and
    // WLR_LIBINPUT_NO_DEVICES lets wlroots start without input devices.
    m_process = std::make_unique<CProcess>(
        std::vector<std::string>{"runuser", "-u", TestUser, "--", "env", "-i", "PATH=/usr/bin:/bin",
                                 "HOME=" + m_runtimeDir, "XDG_RUNTIME_DIR=" + m_runtimeDir, "WLR_BACKENDS=headless",
                                 "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs), "WLR_RENDERER=pixman",
                                 "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", configPath},
        std::map<std::string, std::string>{});
    const auto start = std::chrono::steady_clock::now();
    while (m_socket.empty() || m_ipcSocket.empty()) {
        if (!m_process->IsRunning() || Since(start) > 60) throw std::runtime_error("sway did not start:\n" + Log());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_runtimeDir, error)) {
            const std::string name = entry.path().filename();
            // A lock file such as wayland-1.lock lies beside the socket and must not be taken for
            // it. Clients get the bare name, which they resolve against XDG_RUNTIME_DIR, but
            // SWAYSOCK needs the full path.
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) m_socket = name;
            if (name.rfind("sway-ipc.", 0) == 0) m_ipcSocket = entry.path();
        }
    }
    // Up when it answers on its socket with every output.
    while (Message({"-t", "get_outputs"}).find("HEADLESS-" + std::to_string(outputs)) == std::string::npos) {
        // The clock still counts from the launch, so both waits share the 60 seconds. A swaymsg
        // that fails gives an empty reply and counts as not ready.
        if (!m_process->IsRunning() || Since(start) > 60) throw std::runtime_error("sway has no outputs:\n" + Log());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

CSway::~CSway()
{
    if (m_process && m_process->IsRunning()) {
        m_process->Signal(SIGTERM);
        // Wait gives -1 while the process still runs, and only then is it killed. The folder goes
        // last, as sway's sockets are in it.
        if (m_process->Wait(20) == -1) m_process->Signal(SIGKILL);
        m_process->Wait(20);
    }
    m_process.reset();
    std::error_code error;
    if (!m_runtimeDir.empty()) std::filesystem::remove_all(m_runtimeDir, error);
}

std::map<std::string, std::string> CSway::ClientEnvironment(std::map<std::string, std::string> more) const
{
    more["XDG_RUNTIME_DIR"] = m_runtimeDir;
    // emplace keeps a caller's own WAYLAND_DISPLAY or DISPLAY, while the runtime folder and
    // SWAYSOCK replace whatever the caller passed.
    more.emplace("WAYLAND_DISPLAY", m_socket);
    more["SWAYSOCK"] = m_ipcSocket;
    more.emplace("DISPLAY", "");
    return more;
}

std::string CSway::Message(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"swaymsg"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    if (RunCommand(command, ClientEnvironment(), 20, &output) != 0) return "";
    return output;
}

std::vector<std::string> CSway::Views()
{
    // Views are the tree's nodes with a pid (workspaces and outputs have none).
    const char* const walk =
        "import json, sys\n"
        "def walk(node):\n"
        "    if node.get('pid'):\n"
        "        print(node.get('app_id'), node.get('fullscreen_mode'))\n"
        "    for child in node.get('nodes', []) + node.get('floating_nodes', []):\n"
        "        walk(child)\n"
        "walk(json.load(sys.stdin))\n";
    std::string output;
    // The script travels in WALK, so its quotes need no escaping for the shell. The pipeline's
    // status is python3's, which fails when swaymsg gives it no JSON. The "(no tree)" entry keeps
    // that failure apart from an empty list, which means no windows.
    if (RunCommand({"sh", "-c", "swaymsg -t get_tree --raw | python3 -c \"$WALK\""},
                   ClientEnvironment({{"WALK", walk}}), 20, &output) != 0)
        return {"(no tree)"};
    std::vector<std::string> views;
    std::size_t begin = 0;
    for (std::size_t end; (end = output.find('\n', begin)) != std::string::npos; begin = end + 1)
        views.push_back(output.substr(begin, end - begin));
    return views;
}

bool CSway::Screenshot(SPicture& picture)
{
    const std::string path = m_runtimeDir + "/shot.png";
    // Removed first, so that a grim that fails cannot leave the previous picture to be read as the
    // new one.
    std::filesystem::remove(path);
    return RunCommand({"grim", path}, ClientEnvironment(), 20) == 0 && ReadPicture(path, picture);
}

// With no input devices, wtype's virtual keyboard is the seat's first: a
// pause after it appears lets the clients take up the new keyboard before
// the keys come.
bool CSway::Type(const std::string& text)
{
    return RunCommand({"wtype", "-s", "1000", text}, ClientEnvironment(), 20) == 0;
}
