// zlm share FILE -o PAGE.html: writes one page that plays the system in a
// web browser, with nothing else to fetch: the web build's player (made by
// scripts/build-web as build-web/player.html, installed beside the gallery
// by the Linux package) with the system file inside it. The page opens from
// disk or from any static host.
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/line_source.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "tools/zlm/commands.h"
#include "tools/zlm/web_player_file.h"

namespace {

// A system file larger than this is no file the saver would play.
constexpr std::size_t MaxSystemBytes = std::size_t{16} << 20;

std::string Base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 1);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned n = a << 16 | b << 8 | c;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
        if ((i / 3 + 1) % 19 == 0) out += '\n';  // lines of 76
    }
    return out;
}

}  // namespace

int RunShare(const CArguments& args)
{
    std::string input, output;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "-o") {
            if (i + 1 == args.size() || args[i + 1].empty()) return UsageError("share", "-o needs a file name");
            output = args[++i];
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("share", "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return UsageError("share", "one file at a time");
        }
    }
    if (input.empty()) return UsageError("share", "no file given");
    if (output.empty()) return UsageError("share", "no page given (-o PAGE.html)");

    std::string system, error;
    if (!ReadWholeBytes(input, MaxSystemBytes, system, error)) {
        std::cerr << "zlm share: " << error << '\n';
        return ExitFailure;
    }
    // The page plays what the saver would: a file the reader refuses is
    // refused here too, with its reason.
    {
        CSystemDocument document;
        CSystemSerializer serializer(document);
        CStringLineSource source(system);
        try {
            serializer.ReadSystem(source);
        } catch (const std::exception& failure) {
            std::cerr << "zlm share: cannot read " << input << ": " << failure.what() << '\n';
            return ExitFailure;
        }
    }

    std::string player;
    if (!ReadWebPlayer(player, error)) {
        std::cerr << "zlm share: " << error << '\n';
        return ExitFailure;
    }
    const std::size_t at = player.find(WebPlayerSystemPlace);
    player.replace(at, std::strlen(WebPlayerSystemPlace), Base64(system));

    const std::string temporary = output + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(player.data(), static_cast<std::streamsize>(player.size())) || !out.flush()) {
            std::cerr << "zlm share: cannot write " << output << ": " << std::strerror(errno) << '\n';
            std::remove(temporary.c_str());
            return ExitFailure;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "zlm share: cannot write " << output << ": " << std::strerror(errno) << '\n';
        std::remove(temporary.c_str());
        return ExitFailure;
    }
    std::cout << output << ": " << player.size() << " bytes\n";
    return ExitOk;
}
