// For the archive's page (index.html, which zlm archive writes): the file
// the saver asks its archive for, daysBack days before today in the
// browser's time zone, by the saver's own mapping.
#include <emscripten.h>

#include <string>

#include "saver/system_source.h"

extern "C" {

// "%m-%d-%Y.zlm", or "" before the archive's first day (the saver starts
// its walk again there) or before 1970.
EMSCRIPTEN_KEEPALIVE const char* zelmora_archive_name(int daysBack)
{
    static std::string name;
    name = ArchiveFileName(daysBack);
    if (name == FirstArchiveFile) name.clear();
    return name.c_str();
}

}  // extern "C"
