// Palette image data through zlib: every row with filter type 0 (none), at
// zlib's best compression.
#include <zlib.h>

#include "platform/image/png_image_data.h"

bool PackPaletteImageData(const std::vector<std::uint8_t>& indices, int width, int height,
                          std::vector<std::uint8_t>& packed, std::string& error)
{
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (width < 1 || height < 1 || indices.size() != w * h) {
        error = "no picture to compress";
        return false;
    }
    std::vector<std::uint8_t> raw;
    // Each row gains one byte for its filter type: 3 x 2 pixels make 2 * 4 = 8 bytes.
    raw.reserve(h * (w + 1));
    for (std::size_t row = 0; row < h; ++row) {
        raw.push_back(0);
        raw.insert(raw.end(), indices.begin() + static_cast<std::ptrdiff_t>(row * w),
                   indices.begin() + static_cast<std::ptrdiff_t>((row + 1) * w));
    }
    // compressBound gives the largest size the result can have, so compress2 cannot run out of
    // room. packedSize goes in as the capacity and comes back as the length used, to which the
    // buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        error = "cannot compress a frame";
        return false;
    }
    packed.resize(packedSize);
    return true;
}
