// The commands zlm.exe does not have yet. zlm view plays a system in an X11
// window; on Windows it says so plainly instead of "unknown command", and
// fails.
#include <iostream>

#include "tools/zlm/commands.h"

namespace {

int Unavailable(const char* name)
{
    std::cerr << "zlm " << name << " is not available on Windows\n";
    return ExitFailure;
}

}  // namespace

int RunViewUnavailable(const CArguments&) { return Unavailable("view"); }
