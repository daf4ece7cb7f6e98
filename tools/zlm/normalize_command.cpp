// zlm normalize FILE [-o OUT]: reads a system file and writes it with the
// system file writer, byte for byte what the saver writes into its cache.
// Standard output when no OUT is given.
#include <iostream>
#include <string>

#include "model/system_document.h"
#include "tools/zlm/commands.h"
#include "tools/zlm/named_files.h"

// Parses the arguments first, then reads FILE through the serializer into an empty document and
// writes that document back out. An empty output string means standard output, and that is why -o
// refuses an empty name.
int RunNormalize(const CArguments& args)
{
    std::string input;
    std::string output;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" every argument counts as a file name, even one that starts with a dash.
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "-o") {
            if (i + 1 == args.size()) return UsageError("normalize", "-o needs a file name");
            if (!output.empty()) return UsageError("normalize", "-o given twice");
            output = args[++i];
            if (output.empty()) return UsageError("normalize", "-o needs a file name");
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and falls through to the file name.
            return UsageError("normalize", "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return UsageError("normalize", "one file at a time");
        }
    }
    if (input.empty()) return UsageError("normalize", "no file given");

    CSystemDocument document;
    CSystemSerializer serializer(document);
    std::string error;
    if (!ReadNamedSystemFile(serializer, input, error)) {
        std::cerr << "zlm normalize: " << error << '\n';
        return ExitFailure;
    }
    if (output.empty()) {
        serializer.WriteSystem(std::cout);
        // The stream buffers its output, so a full disk or closed pipe may show only after the
        // flush; testing earlier could report success for a cut file.
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "zlm normalize: cannot write to standard output\n";
            return ExitFailure;
        }
        return ExitOk;
    }
    if (!WriteNamedSystemFile(serializer, output, error)) {
        std::cerr << "zlm normalize: " << error << '\n';
        return ExitFailure;
    }
    return ExitOk;
}
