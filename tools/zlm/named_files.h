// The system files named on zlm's command line, read and written so that any
// name the user's folders hold works: on Windows through the wide functions,
// where the C library's narrow ones see names in the ANSI code page only.
#pragma once

#include <string>

#include "files/system_serializer.h"

// Reads the file into the serializer's document; false with a message in
// error when it cannot be opened or read.
bool ReadNamedSystemFile(CSystemSerializer& serializer, const std::string& path, std::string& error,
                         CReadObserver* observer = nullptr);

// Replaces (or creates) the file with the document as a system file; on
// failure the file keeps what it held and error says why.
bool WriteNamedSystemFile(const CSystemSerializer& serializer, const std::string& path, std::string& error);
