// Windows: argv holds the arguments in the ANSI code page, where a name such
// as "星系" is lost; the wide command line holds them whole.
#include "tools/zlm/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/os/wide_text_win32.h"

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}
