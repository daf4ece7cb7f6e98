// The value forms of a system file: how a value field is read and how a value
// is written.
//
// Reading follows the C conversions the format was defined with: integers as
// "%li" (optional sign; "0x"/"0X" hexadecimal, a leading "0" octal, else
// decimal), reals as "%lf" (optional sign, digits with an optional decimal
// point and an optional exponent). Leading white space is skipped and text
// after the number is ignored. Integers are 32-bit: a number outside that
// range saturates at the nearest end. A real too large for a double is
// +-infinity, one too small is 0 (or a subnormal), as the C library does.
// Reading never depends on the process's locale.
//
// Writing uses "%i" and "%g" with an exponent of at least three digits
// (6.67e-011), whatever the C library prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/material.h"
#include "model/vector3d.h"

// How well a value field read.
enum class EValueRead {
    Ok,        // the whole field was the value
    Trailing,  // a value was read and text after it was ignored
    Failed,    // nothing could be read; the fallback was used
};

// "%li" into a 32-bit integer; 0 when nothing reads.
EValueRead ReadInteger(std::string_view text, std::int32_t& value);
// An integer, true exactly when it is 1.
EValueRead ReadBoolean(std::string_view text, bool& value);
// "%lf"; 0 when nothing reads.
EValueRead ReadReal(std::string_view text, double& value);
// A real stored in single precision (beyond the float range: +-infinity).
EValueRead ReadSingle(std::string_view text, float& value);
// Three reals separated by commas, optionally in parentheses; (0, 0, 0) unless
// there are exactly three pieces and each reads.
EValueRead ReadVector(std::string_view text, CVector3D& value);
// Three amounts 0..255 as a vector; each truncated to a 32-bit integer (0 when
// it does not fit) of which the low 8 bits count. The material has the colour
// in ambient, diffuse and specular with alpha 1; the default material when the
// three pieces do not all read.
EValueRead ReadColour(std::string_view text, SMaterial& value);
// The name of a planet name line: the line cut at double quotes, empty pieces
// dropped, the second piece; empty with fewer than two pieces.
EValueRead ReadQuotedName(std::string_view line, std::string& value);

// Single precision with the float range: out-of-range values become +-infinity.
float ToSingle(double value);

std::string FormatInteger(std::int32_t value);                // "%i"
std::string FormatBoolean(bool value);                        // 1 or 0
std::string FormatReal(double value);                         // "%g", 3-digit exponent
std::string FormatVector(const CVector3D& value);             // "%g,%g,%g"
std::string FormatColour(const SMaterial& value);             // "%i,%i,%i" of ambient x 255
