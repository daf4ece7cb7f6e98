// The scale of each monitor and its override.
#include "saver/display_scale.h"

#include <cstdio>
#include <utility>

#include "files/decimal_chars.h"

// Settles the scale a monitor is drawn at, holding the override, parsed once in the constructor,
// and every desktop report that For looks at to the same range test.
bool IsDisplayScale(double scale)
{
    // Both comparisons are false for NaN, which is thereby refused.
    return scale >= MinPixelScale && scale <= MaxPixelScale;
}

std::optional<double> ParseDisplayScale(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    if (ReadFixedDecimal(text.data(), text.data() + text.size(), value) != EDecimalRead::Ok) return std::nullopt;
    if (!IsDisplayScale(value)) return std::nullopt;
    return value;
}

CDisplayScales::CDisplayScales(const char* overrideText, DisplayScaleReport report) : m_report(std::move(report))
{
    if (overrideText == nullptr) return;
    m_override = ParseDisplayScale(overrideText);
    if (!m_override && m_report)
        m_report("zelmora: ZELMORA_SCALE=" + std::string(overrideText).substr(0, 40) +
                 " is not a scale from 0.5 to 8; it is ignored");
}

double CDisplayScales::For(double reported)
{
    // With an override the report is not even looked at, so a bad one goes unmentioned.
    if (m_override) return *m_override;
    if (IsDisplayScale(reported)) return reported;
    if (!m_nonsenseSaid && m_report) {
        char line[120];
        std::snprintf(line, sizeof line, "zelmora: the desktop reports a scale of %g; drawing at 1", reported);
        m_report(line);
    }
    // One flag serves all monitors: two that report 0 give one line, and both get 1.
    m_nonsenseSaid = true;
    return 1.0;
}
