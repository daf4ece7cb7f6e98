// Decimal text to and from doubles, exactly as std::from_chars and
// std::to_chars do it. Where the standard library lacks their floating-point
// forms (libc++ before version 17, the web build's), the C library's strtod
// and snprintf take their place: both round correctly, so the results are
// the same bits and the same text.
#pragma once

#include <cstddef>

enum class EDecimalRead { Ok, OutOfRange, Invalid };

// Reads the whole of [first, last), digits with an optional fraction and
// exponent and no sign (the file grammar has checked it), into value.
EDecimalRead ReadDecimal(const char* first, const char* last, double& value);

// The whole of [first, last) as std::from_chars with chars_format::fixed
// reads it: an optional "-", digits with an optional fraction, no exponent.
EDecimalRead ReadFixedDecimal(const char* first, const char* last, double& value);

// value as printf's "%.6g" writes it; returns the length written.
std::size_t WriteSixDigits(char* buffer, std::size_t size, double value);

// A finite value in the fewest digits that read back as the same bits, as
// std::to_chars(first, last, value) writes it (plain or with an exponent,
// whichever is shorter; plain on a tie); returns the length written.
std::size_t WriteShortest(char* buffer, std::size_t size, double value);

// The same through strtod and snprintf alone: what the three above are where
// the standard library lacks them.
EDecimalRead ReadDecimalThroughCLibrary(const char* first, const char* last, double& value);
std::size_t WriteSixDigitsThroughCLibrary(char* buffer, std::size_t size, double value);
std::size_t WriteShortestThroughCLibrary(char* buffer, std::size_t size, double value);
