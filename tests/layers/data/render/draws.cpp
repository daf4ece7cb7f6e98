// A renderer source with only what the renderer may include.
#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

#include "engine/simulation_engine.h"
#include "model/planet.h"
#include "render/scene_renderer.h"
