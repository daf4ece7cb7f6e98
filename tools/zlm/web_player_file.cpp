/*
 * Finds the player page on disk and hands back its text once it has proved usable. ReadWebPlayer
 * walks an ordered list of candidate paths, loads each through the size-capped ReadWholeBytes, and
 * stops at the first one that can be read. That file must hold the system marker exactly once, or
 * the call fails without trying later paths.
 */
#include "tools/zlm/web_player_file.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr std::size_t MaxPlayerBytes = std::size_t{64} << 20;

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    if (n <= 0) return "";
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.find_last_of('/'));
}

// Where the player is looked for: $ZELMORA_WEB_PLAYER, the source tree's
// build-web/ when zlm runs from its build/ folder, the package's place.
std::vector<std::string> PlayerPlaces()
{
    std::vector<std::string> places;
    if (const char* named = std::getenv("ZELMORA_WEB_PLAYER"); named != nullptr && *named != '\0') {
        places.push_back(named);
        // A named player is the only candidate: if it cannot be read, the search does not fall
        // back to the other places.
        return places;
    }
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
        // From /src/build/tools/zlm this climbs to /src/build-web/player.html.
        places.push_back(folder + "/../../../build-web/player.html");  // build/tools/zlm/zlm
        places.push_back(folder + "/../share/zelmora/web/player.html");  // /usr/bin/zlm
    }
    return places;
}

}  // namespace

bool ReadWholeBytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    // The final short block sets the stream's fail state, yet gcount() is still positive, so its
    // bytes are kept; the next read gets 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so a file of exactly limit bytes passes, and an oversized one
        // stops at most 64 KiB past it, leaving that partial content in bytes.
        if (bytes.size() > limit) {
            error = path + " is larger than " + std::to_string(limit >> 20) + " MiB";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}


bool ReadWebPlayer(std::string& page, std::string& error)
{
    const std::vector<std::string> places = PlayerPlaces();
    for (const std::string& place : places) {
        std::string reason;
        // Any read failure, including an oversized file, moves on to the next place, and its
        // reason is dropped.
        if (!ReadWholeBytes(place, MaxPlayerBytes, page, reason)) continue;
        const std::size_t at = page.find(WebPlayerSystemPlace);
        // Searching again from at + 1 detects a second marker.
        if (at == std::string::npos || page.find(WebPlayerSystemPlace, at + 1) != std::string::npos) {
            error = place + " is not a Zelmora web player";
            return false;
        }
        return true;
    }
    error = "no web player here (looked for";
    for (const std::string& place : places) error += " " + place;
    error += "). Make it with scripts/build-web in Zelmora's source tree (it writes build-web/player.html),"
             " or name one with ZELMORA_WEB_PLAYER=PATH/player.html";
    return false;
}
