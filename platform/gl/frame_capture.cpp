// glReadPixels gives rows bottom-up; flip them into image order.
#include "platform/gl/frame_capture.h"

#include <GL/gl.h>

#include <cstring>

std::vector<std::uint8_t> ReadFrameTopDown(int width, int height)
{
    // Sizes below 1 stop here, before the casts to size_t could turn a negative into a huge
    // allocation.
    if (width < 1 || height < 1) return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    // Saves the caller's pixel store settings, so the alignment set next does not outlast this
    // read.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row) {
        // With height 3, row 0 copies source row 2, row 1 copies row 1 and row 2 copies row 0.
        std::memcpy(topDown.data() + rowBytes * static_cast<std::size_t>(row),
                    bottomUp.data() + rowBytes * static_cast<std::size_t>(height - 1 - row), rowBytes);
    }
    return topDown;
}
