// Runs the test archive server as a child process.
#include "tests/saver/support/archive_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZELMORA_SOURCE_DIR
#error "ZELMORA_SOURCE_DIR must name the source tree"
#endif

// Forks a python3 child with pipes as its stdin and stdout, learns the port from the line it
// prints, and then talks to it in small HTTP requests over loopback. The constructor blocks until
// that line arrives, so the other methods can connect at once. Mode and count requests go through
// Get, which opens a new connection each time. The write end of the child's stdin stays open for
// the object's life.
CArchiveServer::CArchiveServer(const std::string& folder)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]); close(in[1]); close(out[0]); close(out[1]);
        const std::string script = std::string(ZELMORA_SOURCE_DIR) + "/tests/saver/support/archive_server.py";
        execlp("python3", "python3", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the atexit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The child's ends are closed here too: with out[1] still open, fscanf would wait forever for
    // a child that died without printing.
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    FILE* f = fdopen(out[0], "r");
    if (!f || std::fscanf(f, "PORT %d", &m_port) != 1) {
        if (f) std::fclose(f);
        throw std::runtime_error("the archive server did not start");
    }
    std::fclose(f);
}

CArchiveServer::~CArchiveServer()
{
    close(m_stdin);  // the server ends when its input closes
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

std::string CArchiveServer::Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::string CArchiveServer::Get(const std::string& path) const
{
    // A bare HTTP/1.0 request on a socket: the control requests are tiny.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("cannot reach the archive server");
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        throw std::runtime_error("cannot write to the archive server");
    }
    std::string reply;
    char buffer[4096];
    // The request does not ask to keep the connection, so the reply ends where the server closes
    // it.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    const std::size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

void CArchiveServer::SetMode(const std::string& name, const std::string& mode) const
{
    Get("/control?name=" + name + "&mode=" + mode);
}

// std::stoi throws when the body does not start with a number, for example when it is empty.
int CArchiveServer::RequestCount(const std::string& name) const { return std::stoi(Get("/count?name=" + name)); }
int CArchiveServer::RequestCount() const { return std::stoi(Get("/count")); }
