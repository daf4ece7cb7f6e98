// Copying a drawn picture to another place of the same surface: monitors of
// one size that show the same picture are drawn once and copied.
#pragma once

#include "render/scene_renderer.h"

// Copies the colour of the rectangle from to the rectangle of the same size
// whose top-left corner is to's, both within surface (top-left origin, y
// down), in the buffer being drawn; nothing for an empty or unequal pair.
// Leaves the GL state as it found it.
void CopyPicture(const SViewportRect& from, const SViewportRect& to, const SViewportRect& surface);
