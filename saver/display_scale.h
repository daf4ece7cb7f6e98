// The scale each monitor is drawn at: physical pixels per logical pixel, as
// the desktop states it (Windows: the monitor's DPI / 96; X11: Xft.dpi / 96;
// Wayland: the output's scale), or as ZELMORA_SCALE overrides it for every
// monitor (for tests, and for desktops that say nothing).
//
// A host makes one CDisplayScales at start with the override's text and
// passes every scale its desktop reports through For(); the frame driver
// then gives each viewport its scale (CSaverWindow::GetScaleAt) and the
// renderer draws everything measured in pixels at it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "render/pixel_size.h"

// Whether a number is a scale a monitor can be drawn at: MinPixelScale to
// MaxPixelScale (0.5 to 8), not NaN.
bool IsDisplayScale(double scale);

// ZELMORA_SCALE's text as a scale: a decimal number from 0.5 to 8 with
// nothing else around it ("1.5", "2", " 2 " is not); nothing otherwise.
std::optional<double> ParseDisplayScale(std::string_view text);

// Receives one line for standard error (without its newline).
using DisplayScaleReport = std::function<void(const std::string& line)>;

class CDisplayScales {
public:
    // overrideText: ZELMORA_SCALE's value, nullptr when it is not set. A
    // value that is not a scale is ignored, and said once through report.
    CDisplayScales(const char* overrideText, DisplayScaleReport report);

    // The scale to draw a monitor at whose desktop reports `reported` (1
    // when the desktop says nothing): the override when there is one, else
    // the reported scale when it is one, else 1. A report that is not a
    // scale (a DPI of 0, of 10 000) is said once, the first time.
    double For(double reported);

    bool HasOverride() const { return m_override.has_value(); }

private:
    std::optional<double> m_override;
    DisplayScaleReport m_report;
    bool m_nonsenseSaid = false;
};
