// zlm's command-line arguments as UTF-8, whatever the system hands over.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name. POSIX: argv as it is. Windows: the
// wide command line, split as the C runtime splits it and turned into UTF-8,
// so that a path outside the ANSI code page reaches the command whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);
