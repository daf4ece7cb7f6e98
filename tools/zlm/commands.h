// The zlm command table and the helpers every command shares.
#pragma once

#include <string>
#include <vector>

using CArguments = std::vector<std::string>;

struct SCommand {
    const char* Name;
    const char* Usage;    // the arguments after the command name
    const char* Summary;  // one line for the help text
    int (*Run)(const CArguments& args);
};

#define ZLM_COMMAND(name, function, usage, summary) int function(const CArguments& args);
#include "tools/zlm/commands.def"
#undef ZLM_COMMAND

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // a file could not be read or written; check: a line not read as written
inline constexpr int ExitUsage = 2;    // bad arguments

// Prints "zlm NAME: MESSAGE" and the command's usage to standard error and
// returns ExitUsage.
int UsageError(const char* command, const std::string& message);
