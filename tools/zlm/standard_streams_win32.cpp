// Windows: the C runtime opens standard output and standard error in text
// mode, which turns every LF into CR LF, so the CR LF that ends a line of
// `normalize` would reach the file as CR CR LF. Binary mode gives the same
// bytes as on Linux.
#include "tools/zlm/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

void PrepareStandardStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
}
