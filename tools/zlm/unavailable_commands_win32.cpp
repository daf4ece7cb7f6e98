// The drawing commands on Windows. zlm render and zlm view draw through EGL
// and write PNG files with libpng, which the Windows build does not have;
// they say so plainly instead of "unknown command", and fail.
#include <iostream>

#include "tools/zlm/commands.h"

namespace {

int Unavailable(const char* name)
{
    std::cerr << "zlm " << name << " is not available on Windows\n";
    return ExitFailure;
}

}  // namespace

int RunRenderUnavailable(const CArguments&) { return Unavailable("render"); }

int RunViewUnavailable(const CArguments&) { return Unavailable("view"); }
