#include "files/decimal_chars.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

// The C library's way, built everywhere (the tests hold it against the
// standard library's where that has one).
EDecimalRead ReadDecimalThroughCLibrary(const char* first, const char* last, double& value)
{
    const std::string text(first, last);  // strtod needs the end marked
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return EDecimalRead::Invalid;
    // Like from_chars: a result too large or too small for a double is
    // out of range (strtod's ERANGE), and then value is left alone.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0)) return EDecimalRead::OutOfRange;
    value = parsed;
    return EDecimalRead::Ok;
}

std::size_t WriteSixDigitsThroughCLibrary(char* buffer, std::size_t size, double value)
{
    const int n = std::snprintf(buffer, size, "%.6g", value);
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}

std::size_t WriteShortestThroughCLibrary(char* buffer, std::size_t size, double value)
{
    std::string text;
    if (value == 0.0) {
        text = std::signbit(value) ? "-0" : "0";
    } else {
        // The fewest significant digits that read back as value: printf
        // rounds correctly to each count, so the first count that reads back
        // gives the digits nearest to value, as to_chars chooses them.
        char scientific[40];
        for (int precision = 0; precision < 17; ++precision) {
            std::snprintf(scientific, sizeof scientific, "%.*e", precision, value);
            if (std::strtod(scientific, nullptr) == value) break;
        }
        // scientific is [-]d[.ddd]e(+|-)xx: its digits and decimal exponent.
        const std::string form = scientific;
        const bool negative = form[0] == '-';
        const std::size_t e = form.find('e');
        std::string digits;
        for (std::size_t i = negative ? 1 : 0; i < e; ++i)
            if (form[i] != '.') digits += form[i];
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const int exponent = std::atoi(form.c_str() + e + 1);
        const int n = static_cast<int>(digits.size());
        std::string exponentText = std::to_string(exponent < 0 ? -exponent : exponent);
        if (exponentText.size() < 2) exponentText.insert(0, "0");
        const std::string withExponent = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e" +
                                         (exponent < 0 ? "-" : "+") + exponentText;
        std::string plain;
        if (exponent >= n - 1) {
            // A whole number: its exact digits, as printf's "%.0f" (and
            // to_chars) write them, which may go on past the shortest ones.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            plain = whole;
        } else if (exponent >= 0) {
            plain = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
        } else {
            plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        text = (negative ? "-" : "") + (plain.size() <= withExponent.size() ? plain : withExponent);
    }
    if (text.size() > size) return 0;
    std::memcpy(buffer, text.data(), text.size());
    return text.size();
}

EDecimalRead ReadFixedDecimal(const char* first, const char* last, double& value)
{
    const char* p = first;
    if (p != last && *p == '-') ++p;
    std::string word(p, last);  // from_chars also takes infinity and NaN by name
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word == "inf" || word == "infinity" || word == "nan") {
        const double named = word == "nan" ? std::numeric_limits<double>::quiet_NaN()
                                           : std::numeric_limits<double>::infinity();
        value = p != first ? -named : named;
        return EDecimalRead::Ok;
    }
    std::size_t digits = 0;
    for (const char* q = p; q != last; ++q) {
        if (*q >= '0' && *q <= '9') {
            ++digits;
        } else if (*q != '.' || std::count(p, q, '.') != 0) {
            return EDecimalRead::Invalid;
        }
    }
    if (digits == 0) return EDecimalRead::Invalid;
    double magnitude = 0.0;
    const EDecimalRead read = ReadDecimal(p, last, magnitude);
    if (read == EDecimalRead::Ok) value = p != first ? -magnitude : magnitude;
    return read;
}

#if defined(__cpp_lib_to_chars)

EDecimalRead ReadDecimal(const char* first, const char* last, double& value)
{
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) return EDecimalRead::OutOfRange;
    if (result.ec != std::errc() || result.ptr != last) return EDecimalRead::Invalid;
    return EDecimalRead::Ok;
}

std::size_t WriteSixDigits(char* buffer, std::size_t size, double value)
{
    const auto result = std::to_chars(buffer, buffer + size, value, std::chars_format::general, 6);
    return result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0;
}

std::size_t WriteShortest(char* buffer, std::size_t size, double value)
{
    const auto result = std::to_chars(buffer, buffer + size, value);
    return result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0;
}

#else

EDecimalRead ReadDecimal(const char* first, const char* last, double& value)
{
    return ReadDecimalThroughCLibrary(first, last, value);
}

std::size_t WriteSixDigits(char* buffer, std::size_t size, double value)
{
    return WriteSixDigitsThroughCLibrary(buffer, size, value);
}

std::size_t WriteShortest(char* buffer, std::size_t size, double value)
{
    return WriteShortestThroughCLibrary(buffer, size, value);
}

#endif
