// The size of a Wayland surface and of the buffers drawn into it, from what
// the compositor said: the configured size (0: ours to choose), the output's
// mode and scale. With a fractional scale (wp_fractional_scale_v1 and
// wp_viewporter both offered) the buffer is exactly the output's pixels and
// a viewport maps it onto the surface; otherwise the buffer is the surface
// size times the integer wl_output.scale. A surface left to us takes its
// output's whole mode, rounded up so that the buffer never falls short of
// the output's pixels.
#pragma once

// Sizes beyond this are clamped, in surface units and in buffer pixels.
inline constexpr int MaxSurfaceSide = 16384;
// Scales outside this range (a compositor's nonsense) are clamped, in 120ths.
inline constexpr int MinScale120 = 60, MaxScale120 = 960;
inline constexpr int MaxIntegerScale = 8;

struct SWaylandSizeInput {
    int ConfiguredWidth = 0, ConfiguredHeight = 0;  // the last configure; 0: ours to choose
    int CurrentWidth = 0, CurrentHeight = 0;        // the size applied before; 0: none yet
    int ModeWidth = 0, ModeHeight = 0;              // the output's current mode in pixels; 0: no output
    int IntegerScale = 1;                           // wl_output.scale of the output
    int Scale120 = 0;                               // the preferred fractional scale times 120; 0: none
    int FallbackWidth = 800, FallbackHeight = 600;  // a window's own size
};

struct SWaylandSize {
    int Width = 1, Height = 1;              // surface units (the viewport's destination)
    int BufferWidth = 1, BufferHeight = 1;  // pixels
    int BufferScale = 1;                    // wl_surface.set_buffer_scale (1 with a viewport)
    bool Viewport = false;                  // the buffer is mapped through wp_viewport
    double Scale = 1;                       // buffer pixels per surface unit
};

SWaylandSize WaylandSurfaceSize(const SWaylandSizeInput& input);
