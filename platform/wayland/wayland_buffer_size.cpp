// Surface and buffer sizes on Wayland.
#include "platform/wayland/wayland_buffer_size.h"

#include <algorithm>
#include <cstdint>

namespace {

int Clamp(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 1, MaxSurfaceSide)); }

// Units that cover `pixels` at the scale: rounded up.
int UnitsFor(int pixels, int scale120) { return Clamp((static_cast<std::int64_t>(pixels) * 120 + scale120 - 1) / scale120); }

// Pixels of `units` at a fractional scale: rounded half away from zero, as
// the fractional-scale protocol asks.
int PixelsFor(int units, int scale120) { return Clamp((static_cast<std::int64_t>(units) * scale120 + 60) / 120); }

}  // namespace

SWaylandSize WaylandSurfaceSize(const SWaylandSizeInput& in)
{
    SWaylandSize size;
    const bool fractional = in.Scale120 > 0;
    const int scale120 =
        fractional ? std::clamp(in.Scale120, MinScale120, MaxScale120) : 120 * std::clamp(in.IntegerScale, 1, MaxIntegerScale);
    int width = in.ConfiguredWidth, height = in.ConfiguredHeight;
    if (width <= 0 || height <= 0) {
        if (in.CurrentWidth > 0 && in.CurrentHeight > 0) {
            width = in.CurrentWidth;
            height = in.CurrentHeight;
        } else if (in.ModeWidth > 0 && in.ModeHeight > 0) {
            width = UnitsFor(in.ModeWidth, scale120);
            height = UnitsFor(in.ModeHeight, scale120);
        } else {
            width = in.FallbackWidth;
            height = in.FallbackHeight;
        }
    }
    size.Width = Clamp(width);
    size.Height = Clamp(height);
    size.Viewport = fractional;
    size.BufferScale = fractional ? 1 : scale120 / 120;
    size.BufferWidth = PixelsFor(size.Width, scale120);
    size.BufferHeight = PixelsFor(size.Height, scale120);
    size.Scale = scale120 / 120.0;
    return size;
}
