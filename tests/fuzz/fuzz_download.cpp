// libFuzzer target for an HTTP response body through the saver's download
// path: a server thread on 127.0.0.1 answers the archive request with the
// input as the body of a 200 response, and the saver takes the day's system
// up from the archive (libcurl, the reader, the writer, the cache). A body
// with a planet in it is taken up: the cache then holds exactly the writer's
// rendering of what was read, which reads back cleanly, and nothing else (no
// temporary file is left behind). A body without one (a sign-in page, say) is
// a failed download: nothing is cached.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/line_source.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"

namespace {

std::mutex BodyLock;
std::string Body;

void SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Answers every request with the current body, one connection at a time.
void Serve(int listener)
{
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::string body;
        {
            std::lock_guard<std::mutex> guard(BodyLock);
            body = Body;
        }
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
        ::close(fd);
    }
}

std::string StartUp()
{
    char folder[] = "/tmp/zelmora-fuzz-download-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("no_proxy", "*", 1);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    std::thread(Serve, listener).detach();

    CreateGlobals();
    g_Settings->DownloadFromWeb = true;
    g_Settings->ArchiveServer = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    return GetCacheFolder();
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

class CQuietObserver : public CReadObserver {
public:
    std::size_t Notes = 0;
    void OnReadNote(const SReadNote&) override { ++Notes; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string cache = StartUp();
    {
        std::lock_guard<std::mutex> guard(BodyLock);
        Body.assign(reinterpret_cast<const char*>(data), size);
    }
    SystemIndex = 1;
    LoadNextSystem();

    const std::string name = ArchiveFileName(1);
    const std::vector<std::string> files = FilesIn(cache);
    CSystemDocument received;
    {
        CStringLineSource body(std::string(reinterpret_cast<const char*>(data), size));
        CSystemSerializer(received).ReadSystem(body);
    }
    if (received.Planets.IsEmpty()) {
        // Not a system: a failed download that leaves the cache empty.
        if (StatusText != NoConnectionStatus || !files.empty()) __builtin_trap();
        return 0;
    }
    if (StatusText != ArchiveFileStatus + name) __builtin_trap();  // a 200 with a planet in it is taken up
    if (files.size() != 1 || files[0] != name) __builtin_trap();

    std::string cached;
    if (!ReadWholeFile(cache + name, cached, 64u << 20)) __builtin_trap();
    std::ostringstream written;
    g_Document->Serializer.WriteSystem(written);
    if (cached != written.str()) __builtin_trap();
    CSystemDocument again;
    CStringLineSource source(cached);
    CQuietObserver observer;
    CSystemSerializer(again).ReadSystem(source, &observer);
    if (observer.Notes != 0) __builtin_trap();

    ::unlink((cache + name).c_str());
    return 0;
}
