// A saver source that looks up into platform/ and at POSIX.
#include "saver/saver_state.h"
#include "platform/os/clock.h"  // the fraction of a second, in [0, 1)
#include <unistd.h>
#include <string>
