// What `zlm check` says about one system file, for the commands that show it
// (check prints it, view draws it in its window).
#pragma once

#include <ostream>
#include <string>

// Writes the file's name, every line the reader did not read as written
// (with its number and why), and what was read. True when the file was read
// and every line was read as written; false otherwise, with error set when
// the file could not be read at all.
bool WriteCheckReport(const std::string& path, std::ostream& out, std::string& error);
