// Point sizes and line widths from a file, bounded where they are used: the
// planet pass's points and trails and the field pictures' lines.
#pragma once

// Largest point size or line width a file can ask for, in pixels.
inline constexpr double MaxPixelSize = 64.0;

// A point size or line width from a file, bounded to (0, MaxPixelSize];
// non-positive and NaN sizes give 1.
inline float BoundedPixelSize(double size)
{
    if (!(size > 0.0)) return 1.0f;
    if (size > MaxPixelSize) return static_cast<float>(MaxPixelSize);
    return static_cast<float>(size);
}
