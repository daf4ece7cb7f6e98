// Runs a piece of a fault test in a child process of its own, so that the
// faults it injects (a file size limit, a private mount, a SIGKILL) stay out
// of the test process.
#pragma once

#include <functional>

// Exit statuses of a child.
inline constexpr int ChildOk = 0;
inline constexpr int ChildCannotInject = 77;  // the fault cannot be set up here

// Runs body in a forked child and returns its exit status (body's result), or
// 128 + the signal that ended it. The child ends with _exit.
int RunInChild(const std::function<int()>& body);
