/*
 * Forks, runs the body in the child and turns the child's end into one status for the parent.
 */
#include "tests/faults/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int RunInChild(const std::function<int()>& body)
{
    // Buffered output would otherwise be copied into the child and written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 2;
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
