// System files on disk.
#include "files/system_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

bool ReadSystemFile(CSystemSerializer& serializer, const std::string& path, std::string& error,
                    CReadObserver* observer)
{
    CFileLineSource source(path);
    if (!source.IsOpen()) {
        error = "cannot open " + path + ": " + source.OpenError();
        return false;
    }
    try {
        serializer.ReadSystem(source, observer);
    } catch (const std::runtime_error& failure) {
        error = "cannot read " + path + ": " + failure.what();
        return false;
    }
    return true;
}

bool WriteSystemFile(const CSystemSerializer& serializer, const std::string& path, std::string& error)
{
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "cannot open");
        return false;
    }
    serializer.WriteSystem(out);
    out.close();
    if (!out) {
        error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "write failed");
        return false;
    }
    return true;
}
