// A saver source that looks up into platform/ and at POSIX.
#include "saver/saver_state.h"
#include "platform/os/clock.h"
#include <unistd.h>
#include <string>
