// The page's OpenGL: one CGlLayer drawing into the canvas's WebGL 2 context.
#pragma once

#include <string>

#include "platform/web/gl_layer.h"

// Makes the WebGL 2 context of the page's canvas (the element with id
// "canvas") and the layer above it; false, with the browser's reason, when
// there is no WebGL 2.
bool CreateWebGlContext(std::string& error);

// The layer the OpenGL entry points go to (CreateWebGlContext first).
CGlLayer& CurrentGlLayer();
