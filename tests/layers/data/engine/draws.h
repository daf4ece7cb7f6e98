// An engine header that looks up into the renderer.
#include "render/scene_renderer.h"
#include "files/system_file.h"
