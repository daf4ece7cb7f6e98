// Weston for the Wayland host tests.
#include "tests/host/wayland_support.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The steady clock keeps the deadlines below from moving when the system time is set while a test
// runs.
double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts up for each compositor this process starts, so that their socket names differ; the
// top-level names also hold the process id, which keeps parallel test programs apart.
int g_SocketCounter = 0;

}  // namespace

// The parent polls instead of blocking: every 10 ms it empties the pipe, then asks whether the
// child has ended. Emptying it meanwhile matters, because a child facing a full pipe would block
// in its write and never exit. The result is also -1 when the pipe cannot be made or a signal
// ended the child.
int RunCommand(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
               double seconds, std::string* output, const std::string& folder)
{
    int pipeFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // From here to execvp only the child runs. It leaves through _exit, so that the parent's
        // exit handlers and buffered output, copied by fork, do not run twice; 126 means the
        // folder could not be entered, 127 that the program could not be started.
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const int null = open("/dev/null", O_RDWR);
        // Replaces the pipe as standard output, so the parent then reads nothing. Standard error
        // stays the test's own.
        if (!output) dup2(null, 1);
        for (const auto& [key, value] : environment) {
            if (value.empty()) unsetenv(key.c_str());
            else setenv(key.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    // Without this, read would wait on a quiet child, and neither waitpid nor the deadline check
    // would get its turn.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    int status = 0;
    for (;;) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (Since(start) > seconds) {
            // SIGKILL cannot be caught, so the blocking waitpid that follows returns soon and
            // leaves no zombie. What was read so far is dropped and `*output` stays as it was.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(pipeFds[0]);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child may have written between the last read and its exit; this second pass fetches that
    // rest.
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ShowsSaver(const SPicture& p, int x, int y, int w, int h)
{
    // For 480 x 360 at 0,0: fewer than 34560 of the 172800 pixels may be lit, more than 864 must
    // be lit in the 120 x 90 middle starting at 180,135, and more than 40 in the left half of the
    // bottom 40 rows.
    const int all = p.CountLit(x, y, w, h);
    const int middle = p.CountLit(x + w * 3 / 8, y + h * 3 / 8, w / 4, h / 4);
    const int status = p.CountLit(x, y + h - 40, w / 2, 40);
    return all < w * h / 5 && middle > w * h / 200 && status > 40;
}

bool ReadPicture(const std::string& path, SPicture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it. Reading
    // RGBA and copying three bytes of four keeps the colours as stored; asking for RGB would have
    // libpng blend them by their alpha.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
    // The picture is changed only from here on, so a failed read leaves the caller's previous one
    // whole.
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Rgb.resize(static_cast<std::size_t>(picture.Width) * picture.Height * 3);
    for (std::size_t i = 0, n = picture.Rgb.size() / 3; i < n; ++i)
        for (int k = 0; k < 3; ++k) picture.Rgb[i * 3 + k] = rgba[i * 4 + k];
    return true;
}

// The rectangle is clipped to the picture, so one that lies partly outside counts only its inner
// part, and an empty picture gives 0. The comparison is strict: at level 40 a brightest channel of
// 40 is not lit.
int SPicture::CountLit(int x, int y, int width, int height, int level) const
{
    int lit = 0;
    for (int row = std::max(0, y); row < std::min(Height, y + height); ++row)
        for (int column = std::max(0, x); column < std::min(Width, x + width); ++column) {
            // Pixel 5 of row 2 in a picture 480 wide starts at byte (2 * 480 + 5) * 3 = 2895.
            const std::uint8_t* p = &Rgb[(static_cast<std::size_t>(row) * Width + column) * 3];
            if (std::max({p[0], p[1], p[2]}) > level) ++lit;
        }
    return lit;
}

void SPicture::CountRuns(int x, int y, int width, int height, int& runs, int& uneven) const
{
    runs = uneven = 0;
    for (int row = std::max(0, y); row < std::min(Height, y + height); ++row) {
        // A run that crosses the rectangle's right edge is cut there, and its length is counted up
        // to the cut.
        const int end = std::min(Width, x + width);
        for (int column = std::max(0, x); column < end;) {
            const std::uint8_t* p = &Rgb[(static_cast<std::size_t>(row) * Width + column) * 3];
            if (std::max({p[0], p[1], p[2]}) <= 120) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < end) {
                const std::uint8_t* q = &Rgb[(static_cast<std::size_t>(row) * Width + column) * 3];
                if (std::max({q[0], q[1], q[2]}) <= 120) break;
                ++column;
            }
            ++runs;
            // The column is the picture's, not the rectangle's. Columns 4 to 7 make an even run
            // (start 4, length 4); 5 to 6 is uneven by its start, 4 to 6 by its length of 3.
            if (start % 2 == 1 || (column - start) % 2 == 1) ++uneven;
        }
    }
}

int SPicture::CountHalfLit(int x, int y, int width, int height) const
{
    // Both counts are strict, so the difference is the pixels whose brightest channel is 41 to
    // 149. Whatever passes 149 also passes 40, so it cannot be negative.
    return CountLit(x, y, width, height, 40) - CountLit(x, y, width, height, 149);
}

int SPicture::LitRowsSpan(int x, int y, int width, int height) const
{
    int first = -1, last = -1;
    for (int row = std::max(0, y); row < std::min(Height, y + height); ++row)
        if (CountLit(x, row, width, 1) > 0) {
            if (first < 0) first = row;
            last = row;
        }
    // Dark rows in between count too: with rows 210 and 225 lit the span is 16, so several text
    // lines measure as one block.
    return first < 0 ? 0 : last - first + 1;
}

bool SPicture::Save(const std::string& path) const
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, Rgb.data(), 0, nullptr) != 0;
}

CWeston::CWeston(int width, int height, bool xwayland)
{
    // mkdtemp overwrites the six X's in place, hence a writable array and not a string literal;
    // the folder it makes is open to this user only.
    char folder[] = "/tmp/zelmora-wayland-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make a runtime folder");
    m_runtimeDir = folder;
    m_ownsRuntimeDir = true;
    m_socket = "wayland-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_SocketCounter);
    std::vector<std::string> arguments = {"weston", "--backend=headless-backend.so", "--use-pixman",
                                          "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                          // No idle fade and lock: a sleeping output takes no screenshots.
                                          "--idle-time=0", "--debug", "--socket=" + m_socket};
    if (xwayland) arguments.push_back("--xwayland");
    m_process = std::make_unique<CProcess>(arguments, std::map<std::string, std::string>{
                                                          {"XDG_RUNTIME_DIR", m_runtimeDir},
                                                          {"WAYLAND_DISPLAY", ""},
                                                          {"DISPLAY", ""}});
    WaitUntilUp(xwayland);
}

CWeston::CWeston(const CWeston& parent, int width, int height, int outputs, int scale)
{
    // Wayland looks up a socket name inside XDG_RUNTIME_DIR, so sharing the folder is what lets
    // this Weston reach its parent. m_ownsRuntimeDir stays false: the parent removes the folder
    // and must therefore outlive the nested one.
    m_runtimeDir = parent.m_runtimeDir;
    m_socket = parent.m_socket + "-nested-" + std::to_string(++g_SocketCounter);
    std::vector<std::string> arguments = {"weston", "--backend=wayland-backend.so", "--use-pixman",
                                          "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                          "--output-count=" + std::to_string(outputs),
                                          "--scale=" + std::to_string(scale),
                                          "--idle-time=0", "--debug", "--socket=" + m_socket};
    m_process = std::make_unique<CProcess>(arguments, std::map<std::string, std::string>{
                                                          {"XDG_RUNTIME_DIR", m_runtimeDir},
                                                          {"WAYLAND_DISPLAY", parent.m_socket},
                                                          {"DISPLAY", ""}});
    WaitUntilUp(false);
}

CWeston::CWeston(const std::string& xDisplay, int width, int height, int idleSeconds)
{
    char folder[] = "/tmp/zelmora-wayland-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make a runtime folder");
    m_runtimeDir = folder;
    m_ownsRuntimeDir = true;
    m_socket = "wayland-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_SocketCounter);
    // The idle time, the lock and the panel are set through this file, which has to be written
    // before Weston starts and reads it.
    const std::string config = m_runtimeDir + "/weston.ini";
    if (FILE* file = std::fopen(config.c_str(), "w")) {
        std::fprintf(file, "[core]\nidle-time=%d\n[shell]\nlocking=false\npanel-position=none\n", idleSeconds);
        std::fclose(file);
    }
    m_process = std::make_unique<CProcess>(
        std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman", "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height), "--config=" + config, "--debug",
                                 "--socket=" + m_socket},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", m_runtimeDir}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", xDisplay}});
    WaitUntilUp(false);
}

void CWeston::WaitUntilUp(bool xwayland)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string socketPath = m_runtimeDir + "/" + m_socket;
    for (;;) {
        const std::string log = m_process->ErrorOutput();
        // The socket file alone does not count as up; the log must also have reported a launch.
        bool up = std::filesystem::exists(socketPath) && log.find("launching") != std::string::npos;
        if (xwayland) {
            const std::size_t at = log.find("xserver listening on display ");
            up = up && at != std::string::npos;
            if (up) {
                const std::size_t begin = at + std::string("xserver listening on display ").size();
                // A log line ending in "display :1" gives ":1"; the name stops at the line break.
                m_xDisplay = log.substr(begin, log.find_first_of("\r\n", begin) - begin);
            }
        }
        if (up) break;
        // A Weston that has exited ends the wait at once instead of using up the 60 seconds, and
        // its log goes into the exception.
        if (!m_process->IsRunning() || Since(start) > 60)
            throw std::runtime_error("weston did not start:\n" + log);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The shell's panel and background come with its client; give the
    // desktop a first frame.
    SPicture ignored;
    // The result is ignored on purpose: a failed first screenshot does not fail the start, it only
    // takes up to its time limit.
    Screenshot(ignored, 20);
}

CWeston::~CWeston()
{
    if (m_process && m_process->IsRunning()) {
        m_process->Signal(SIGTERM);
        // Wait giving -1 is taken as still running after 20 seconds, and only then is the process
        // killed.
        if (m_process->Wait(20) == -1) m_process->Signal(SIGKILL);
        m_process->Wait(20);
    }
    m_process.reset();
    if (m_ownsRuntimeDir) {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the test program.
        std::error_code error;
        std::filesystem::remove_all(m_runtimeDir, error);
    }
}

std::map<std::string, std::string> CWeston::ClientEnvironment(std::map<std::string, std::string> more) const
{
    // The runtime folder always overrides the caller's value, while emplace keeps a display the
    // caller already named, as a test does to pass XDisplay() as DISPLAY.
    more["XDG_RUNTIME_DIR"] = m_runtimeDir;
    more.emplace("WAYLAND_DISPLAY", m_socket);
    more.emplace("DISPLAY", "");
    return more;
}

// The time is checked only between tries, and one try may run 15 seconds, so a call with 20 can
// last about 35.
bool CWeston::Screenshot(SPicture& picture, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    // Nested compositors share the runtime folder, so the socket name keeps their screenshots
    // apart.
    const std::string folder = m_runtimeDir + "/shots-" + m_socket;
    std::filesystem::create_directories(folder);
    while (Since(start) < seconds) {
        // Emptied before each try, or a picture left from an earlier one could be returned as the
        // new screenshot.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
        const int status = RunCommand({"weston-screenshooter"}, ClientEnvironment(), 15, nullptr, folder);
        if (status == 0) {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().extension() == ".png" && ReadPicture(entry.path(), picture)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}
