// The compressed image data of an 8-bit palette PNG: the zlib stream that a
// PNG's IDAT chunks (or an animated PNG's fdAT chunks) carry. Linux makes it
// with zlib, Windows with the Windows Imaging Component's PNG encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packs width x height palette indices (rows from the top down, each row
// `width` bytes) as the image data of a non-interlaced PNG of bit depth 8 and
// colour type 3. False and error when it cannot.
bool PackPaletteImageData(const std::vector<std::uint8_t>& indices, int width, int height,
                          std::vector<std::uint8_t>& packed, std::string& error);
