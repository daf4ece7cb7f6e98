// Point sizes and line widths from a file, bounded where they are used: the
// planet pass's points and trails and the field pictures' lines; and the
// scale of the monitor a frame is drawn for, which multiplies everything the
// renderer draws in pixels (widths, point sizes, fonts, the status line's
// place).
#pragma once

#include <cmath>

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

// The scales a monitor can be drawn at: physical pixels per logical pixel
// (1 at 96 dots per inch, 2 at 192). The bound keeps fonts and widths made
// from a scale within reach: a 36-pixel label at 8 is 288 pixels high.
inline constexpr double MinPixelScale = 0.5;
inline constexpr double MaxPixelScale = 8.0;

// A scale held to [MinPixelScale, MaxPixelScale]; NaN gives 1.
inline double BoundedPixelScale(double scale)
{
    if (!(scale == scale)) return 1.0;
    if (scale < MinPixelScale) return MinPixelScale;
    if (scale > MaxPixelScale) return MaxPixelScale;
    return scale;
}

// A file's point size or line width on a monitor of the given scale
// (already bounded): the bounded size times the scale. At scale 1 exactly
// BoundedPixelSize(size).
inline float ScaledPixelSize(double size, double scale)
{
    return static_cast<float>(static_cast<double>(BoundedPixelSize(size)) * scale);
}

// A length of logical pixels (a font height, an offset from an edge) in
// physical pixels, rounded to the nearest whole pixel.
inline int ScaledPixels(int logical, double scale)
{
    return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}
