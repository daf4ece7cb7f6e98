// POSIX: the arguments are bytes, passed on as they are.
#include "tools/zlm/program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}
