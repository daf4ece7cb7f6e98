// RGBA colour of doubles, used for trail vertex colours. Default: opaque white.
#pragma once

struct CColor {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double alpha = 1.0;  // 1 is opaque

    constexpr CColor() = default;
    constexpr CColor(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    constexpr bool operator==(const CColor&) const = default;
};
