/*
 * Connects a serializer's document to a file on disk by path and turns failures into messages that
 * name the path. Reading opens the file and hands it on as a line source; writing builds the whole
 * text in memory before the file is touched.
 */
#include "tools/zlm/named_files.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "files/line_source.h"
#include "files/system_file.h"
#include "saver/services/file_system.h"

bool ReadNamedSystemFile(CSystemSerializer& serializer, const std::string& path, std::string& error,
                         CReadObserver* observer)
{
    // Cleared so that the message cannot carry a reason left by an earlier call.
    errno = 0;
    std::FILE* file = OpenFileForReading(path);
    if (file == nullptr) {
        error = "cannot open " + path + ": " + (errno ? std::strerror(errno) : "cannot open");
        return false;
    }
    CFileLineSource source(file);
    return ReadSystemFile(serializer, source, path, error, observer);
}

bool WriteNamedSystemFile(const CSystemSerializer& serializer, const std::string& path, std::string& error)
{
    std::ostringstream text;
    serializer.WriteSystem(text);
    errno = 0;
    if (!WriteFileAtomically(path, text.str())) {
        error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}
