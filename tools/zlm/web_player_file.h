// The web build's player page (build-web/player.html from scripts/build-web,
// or the package's copy), which zlm share fills with a system and zlm
// archive writes as the archive's index.html.
#pragma once

#include <cstddef>
#include <string>

// Where the page holds its system (base64); empty, the page plays the
// archive beside it.
inline constexpr const char* WebPlayerSystemPlace = "@ZELMORA_SYSTEM@";

// Reads the player: $ZELMORA_WEB_PLAYER, else build-web/player.html of the
// source tree zlm was built in, else the package's share/zelmora/web/. False,
// with where it looked and how to make one, when there is none; false too
// for a file that does not hold the system's place once.
bool ReadWebPlayer(std::string& page, std::string& error);

// A whole file of at most limit bytes.
bool ReadWholeBytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);
