// PNG files through libpng's simplified API.
#include "platform/image/png_writer.h"

#include <png.h>

#include <cstring>

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& topDownRgba,
              std::string& error)
{
    if (width < 1 || height < 1 ||
        topDownRgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    png_image image;
    // libpng expects the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The zeros ask for no conversion to 8 bits and for rows without padding; there is no colour
    // map.
    if (!png_image_write_to_file(&image, path.c_str(), 0, topDownRgba.data(), 0, nullptr)) {
        // Copy the message before the image is freed.
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& topDownRgba,
             std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        return false;
    }
    // Must be set between the two read calls: it makes libpng convert any PNG to RGBA, and
    // PNG_IMAGE_SIZE depends on it, giving width * height * 4 bytes.
    image.format = PNG_FORMAT_RGBA;
    topDownRgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, topDownRgba.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // Set only on success; after a failed decode the caller's sizes are unchanged, but the pixel
    // buffer has already been replaced.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
