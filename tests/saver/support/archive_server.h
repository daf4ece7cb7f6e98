// Starts archive_server.py on 127.0.0.1 for the life of the object.
#pragma once

#include <string>
#include <sys/types.h>

class CArchiveServer {
public:
    // Serves the files of folder; throws when the server does not come up.
    explicit CArchiveServer(const std::string& folder);
    ~CArchiveServer();
    CArchiveServer(const CArchiveServer&) = delete;
    CArchiveServer& operator=(const CArchiveServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string Address() const;

    // How the server answers for a file name from now on (see the script).
    void SetMode(const std::string& name, const std::string& mode) const;
    // How often the file name was asked for.
    int RequestCount(const std::string& name) const;
    // How many requests came in, for any path.
    int RequestCount() const;

private:
    std::string Get(const std::string& path) const;

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};
