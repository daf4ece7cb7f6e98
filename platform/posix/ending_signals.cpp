#include "platform/posix/ending_signals.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_Arrived = 0;
int g_Pipe[2] = {-1, -1};

void OnEndingSignal(int)
{
    g_Arrived = 1;
    const char byte = 1;
    if (write(g_Pipe[1], &byte, 1) < 0) {
        // The flag alone still ends the loop at the next wake-up.
    }
}

}  // namespace

void InstallEndingSignalHandlers()
{
    if (pipe(g_Pipe) != 0) g_Pipe[0] = g_Pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

bool EndingSignalArrived() { return g_Arrived != 0; }

int EndingSignalDescriptor() { return g_Pipe[0]; }

void DrainEndingSignals()
{
    char buffer[16];
    if (read(g_Pipe[0], buffer, sizeof buffer) < 0) {
        // Nothing to do: the flag is what counts.
    }
}
