// Reading a rendered frame back from the current OpenGL context.
#pragma once

#include <cstdint>
#include <vector>

// The RGBA bytes of the current read buffer, width x height from the bottom-left
// corner, as rows from the top of the picture down (the order image files use).
std::vector<std::uint8_t> ReadFrameTopDown(int width, int height);
