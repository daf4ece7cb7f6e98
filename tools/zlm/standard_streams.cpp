// POSIX: standard streams carry bytes as they are; nothing to do.
#include "tools/zlm/standard_streams.h"

void PrepareStandardStreams() {}
