// zlm: the command-line tool for system files. The first argument names a
// command from commands.def; the rest belong to it.
#include <cstring>
#include <iostream>

#include "tools/zlm/commands.h"
#include "tools/zlm/program_arguments.h"
#include "tools/zlm/standard_streams.h"

namespace {

// The same list that declares the command functions in commands.h fills this table, so an entry in
// commands.def gives a command both. The macro reorders its arguments to match the fields of
// SCommand.
const SCommand Commands[] = {
#define ZLM_COMMAND(name, function, usage, summary) {name, usage, summary, function},
#include "tools/zlm/commands.def"
#undef ZLM_COMMAND
};

// Matches the whole name, case included; null when there is no such command.
const SCommand* FindCommand(const std::string& name)
{
    for (const SCommand& command : Commands)
        if (name == command.Name) return &command;
    return nullptr;
}

void PrintHelp(std::ostream& out)
{
    out << "zlm: Zelmora's tool for system files (.zlm)\n\nusage:\n";
    for (const SCommand& command : Commands) out << "  zlm " << command.Name << ' ' << command.Usage << '\n';
    out << "\ncommands:\n";
    for (const SCommand& command : Commands) {
        std::string name = command.Name;
        // Pads names to 11 characters so the summaries line up; max keeps a longer name from being
        // cut.
        name.resize(std::max<std::size_t>(name.size(), 11), ' ');
        out << "  " << name << ' ' << command.Summary << '\n';
    }
    out << "\nzlm COMMAND --help describes one command. Exit status: 0 done, 1 a file could not be\n"
           "read or written (for check: or a line was not read as written), 2 bad arguments.\n";
}

// Used for the first word only. After a command, a plain "help" is an ordinary argument, so a file
// can have that name.
bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

}  // namespace

// Returns the status so that a command can report and leave in one statement. The usage line is
// left out when the name is not in the table.
int UsageError(const char* command, const std::string& message)
{
    const SCommand* c = FindCommand(command);
    std::cerr << "zlm " << command << ": " << message << '\n';
    if (c) std::cerr << "usage: zlm " << c->Name << ' ' << c->Usage << '\n';
    return ExitUsage;
}

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    const std::vector<std::string> words = ProgramArguments(argc, argv);
    if (words.empty()) {
        // Help that was not asked for goes to standard error with a failing status; when
        // requested, it goes to standard output with status 0.
        PrintHelp(std::cerr);
        return ExitUsage;
    }
    const std::string name = words[0];
    if (IsHelp(name)) {
        PrintHelp(std::cout);
        return ExitOk;
    }
    const SCommand* command = FindCommand(name);
    if (!command) {
        std::cerr << "zlm: unknown command \"" << name << "\"\n\n";
        PrintHelp(std::cerr);
        return ExitUsage;
    }
    CArguments args(words.begin() + 1, words.end());
    // Looks for a help request before the command runs, so it wins even when other arguments are
    // wrong. Past "--" the words belong to the command: "zlm check -- --help" checks a file of
    // that name.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::cout << "usage: zlm " << command->Name << ' ' << command->Usage << "\n  " << command->Summary << '\n';
            return ExitOk;
        }
    }
    return command->Run(args);
}
