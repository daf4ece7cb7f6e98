// Reading and writing system files on disk, for the tools and tests: the
// serializer with a file line source or a binary file stream.
#pragma once

#include <string>

#include "files/system_serializer.h"

// Reads the file into the serializer's document. False, with a message in
// `error`, when the file cannot be opened or a read fails (the document then
// holds what was read before the failure).
bool ReadSystemFile(CSystemSerializer& serializer, const std::string& path, std::string& error,
                    CReadObserver* observer = nullptr);

// Writes the document to the file, creating or truncating it. False, with a
// message in `error`, when it cannot be written.
bool WriteSystemFile(const CSystemSerializer& serializer, const std::string& path, std::string& error);
