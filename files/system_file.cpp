// System files on disk.
#include "files/system_file.h"

#include <stdexcept>

// Opens a system file and feeds it to the serializer, turning a failed open or read into false and
// a message. The path overload builds the source and passes it to the other one, which checks the
// open first: ReadSystem clears the document, so a file that does not open leaves it as it was.
bool ReadSystemFile(CSystemSerializer& serializer, const std::string& path, std::string& error,
                    CReadObserver* observer)
{
    CFileLineSource source(path);
    return ReadSystemFile(serializer, source, path, error, observer);
}

bool ReadSystemFile(CSystemSerializer& serializer, CFileLineSource& source, const std::string& path,
                    std::string& error, CReadObserver* observer)
{
    if (!source.IsOpen()) {
        const std::string reason = source.OpenError().empty() ? "cannot open" : source.OpenError();
        error = "cannot open " + path + ": " + reason;
        return false;
    }
    // Only runtime_error, the type the file source throws, becomes a message; exceptions of other
    // kinds pass through to the caller.
    try {
        serializer.ReadSystem(source, observer);
    } catch (const std::runtime_error& failure) {
        error = "cannot read " + path + ": " + failure.what();
        return false;
    }
    return true;
}
