// Writing frames as PNG files (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height RGBA pixels, rows from the top down, as an 8-bit RGBA
// PNG. Returns false and sets error when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& topDownRgba,
              std::string& error);

// Reads an 8-bit RGBA PNG back (any PNG libpng can convert), rows top-down.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& topDownRgba,
             std::string& error);
