// Reading system files on disk, for the tools and tests: the serializer
// with a file line source.
#pragma once

#include <string>

#include "files/line_source.h"
#include "files/system_serializer.h"

// Reads the file into the serializer's document. False, with a message in
// `error`, when the file cannot be opened or a read fails (the document then
// holds what was read before the failure).
bool ReadSystemFile(CSystemSerializer& serializer, const std::string& path, std::string& error,
                    CReadObserver* observer = nullptr);

// The same for a file the caller opened (for names the C library's fopen
// cannot open); `path` names it in the messages.
bool ReadSystemFile(CSystemSerializer& serializer, CFileLineSource& source, const std::string& path,
                    std::string& error, CReadObserver* observer = nullptr);
