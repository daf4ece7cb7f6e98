// The C library's reading and writing of decimals (what the web build uses,
// whose standard library lacks the floating-point std::from_chars and
// std::to_chars) gives the same bits and the same text as the standard
// library's, so that zlm.js prints what zlm prints.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/decimal_chars.h"

namespace {

// Gives the values the tests below share. The generator's seed is fixed, so each call returns the
// same list and a failure comes back on the next run: 20 chosen values, then two or three from
// each of 20000 rounds.
std::vector<double> Samples()
{
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1e21, 1e22, 123456789012345680.0, 1e-7, 1.5e-5,
                                  5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
                                  0.3333333333333333, 100.0, 1234.5, 9.999999999999999e22, 1e15, 1e16, 1e17};
    std::mt19937_64 random(2027);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // Random bits reach exponents from one end of the range to the other, which the uniform
        // draw below would not. Patterns that are infinities or NaNs are dropped.
        std::uint64_t b = bits(random);
        double any;
        std::memcpy(&any, &b, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        values.push_back(unit(random) * std::pow(10.0, power(random)));  // numbers as systems hold them
        // For example, 0.1234567 becomes 123457 after rounding and then 123.457, so at most three
        // decimals are needed.
        values.push_back(std::round(unit(random) * 1e6) / 1000.0);        // short decimals
    }
    return values;
}

TEST(DecimalChars, TheCLibraryWritesTheShortestTextAsToCharsDoes)
{
    for (double value : Samples()) {
        char expected[64], actual[64];
        const auto result = std::to_chars(expected, expected + sizeof expected, value);
        const std::size_t n = WriteShortestThroughCLibrary(actual, sizeof actual, value);
        // to_chars writes no terminating zero, so both texts are built from their lengths.
        // Comparing text also tells "-0" from "0".
        ASSERT_EQ(std::string(actual, n), std::string(expected, result.ptr)) << value;
    }
}

TEST(DecimalChars, TheCLibraryWritesSixDigitsAsToCharsDoes)
{
    for (double value : Samples()) {
        char expected[64], actual[64];
        // Six significant digits, trailing zeros dropped: 1234.5 stays "1234.5", while
        // 123456789012345680.0 becomes "1.23457e+17".
        const auto result = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::general, 6);
        const std::size_t n = WriteSixDigitsThroughCLibrary(actual, sizeof actual, value);
        ASSERT_EQ(std::string(actual, n), std::string(expected, result.ptr)) << value;
    }
}

TEST(DecimalChars, TheCLibraryReadsTheBitsFromCharsReads)
{
    std::vector<std::string> texts = {"0", "1", "0.1", "1e400", "1e-400", "2.5e-320", "123456789012345678901234567890",
                                      "0.000000000000000000000000000001", "17.", ".5", "4.9406564584124654e-324"};
    for (double value : Samples()) {
        // Negative zero is not below 0.0, so it passes and its text keeps the minus sign.
        if (value < 0.0) continue;  // the grammar reads the sign itself
        char buffer[64];
        // Twenty digits after the point make 21 significant ones, more than the 17 that identify a
        // double, so the reader has to round correctly.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 20);
        texts.emplace_back(buffer, result.ptr);
    }
    for (const std::string& text : texts) {
        double expected = -7.0, actual = -7.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected,
                                            std::chars_format::general);
        const EDecimalRead read = ReadDecimalThroughCLibrary(text.data(), text.data() + text.size(), actual);
        // from_chars leaves its result untouched here, as for 1e400 and 1e-400, so there are no
        // bits to compare.
        if (result.ec == std::errc::result_out_of_range) {
            EXPECT_EQ(read, EDecimalRead::OutOfRange) << text;
            continue;
        }
        ASSERT_EQ(read, EDecimalRead::Ok) << text;
        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << text << ": " << expected << " and " << actual;
    }
}

// What the saver reads its scale override with: from_chars's fixed form,
// refusing the same texts.
TEST(DecimalChars, FixedTextIsReadAsFromCharsReadsIt)
{
    for (const std::string text : {"1", "1.5", "-2.25", "0.5", ".5", "5.", "1e3", "+1", "", "-", ".", "1.2.3", " 1",
                                   "1 ", "abc", "2x", "-.5", "007.50", "inf", "-Infinity", "nan", "NaN", "1,5"}) {
        double expected = -7.0, actual = -7.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected,
                                            std::chars_format::fixed);
        // from_chars succeeds on a valid prefix: "1e3" in fixed form stops at the "e" with 1. Only
        // a text used up to its end counts as accepted.
        const bool accepted = result.ec == std::errc() && result.ptr == text.data() + text.size();
        const EDecimalRead read = ReadFixedDecimal(text.data(), text.data() + text.size(), actual);
        EXPECT_EQ(read == EDecimalRead::Ok, accepted) << '"' << text << '"';
        if (accepted) {
            // Bytes are compared because "nan" is accepted too, and a NaN never equals itself.
            EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << text;
        }
    }
}

}  // namespace
