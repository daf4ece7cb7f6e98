// A model header that includes X11.
#pragma once
#include <X11/Xlib.h>
#include <vector>
