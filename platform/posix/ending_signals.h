// SIGTERM, SIGINT and SIGHUP end the Linux hosts gracefully: the handler only
// sets a flag and writes a byte into a pipe, so a host sleeping in poll() on
// its display's socket wakes up at once and leaves its loop at the next check.
#pragma once

// Installs the handlers and makes the pipe. Call once, before the loop.
void InstallEndingSignalHandlers();

// Whether one of the signals has arrived.
bool EndingSignalArrived();

// The pipe's end to poll for reading, or -1 when it could not be made (the
// flag alone then ends the loop at the next wake-up).
int EndingSignalDescriptor();

// Empties the pipe after poll() reported it readable.
void DrainEndingSignals();
