// Value forms of system files: reading each form, and the writer's numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "files/value_forms.h"

namespace {

// The expected value counts for failed reads as well, because ReadInteger then stores 0.
struct IntegerCase {
    const char* text;
    std::int32_t expected;
    EValueRead outcome;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class IntegerForm : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerForm, ReadsAsPercentLi)
{
    // No case expects 12345, so a read that leaves the variable untouched is caught.
    std::int32_t value = 12345;
    EXPECT_EQ(ReadInteger(GetParam().text, value), GetParam().outcome) << GetParam().text;
    EXPECT_EQ(value, GetParam().expected) << GetParam().text;
}

// The prefix picks the base, and reading stops at the first character that is no digit of it. "09"
// is octal, so it reads 0 and leaves the 9. Failed means that no digit was found at all. Numbers
// out of range stop at the nearest 32-bit limit and still count as Ok.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerForm, testing::Values(
    IntegerCase{"500", 500, EValueRead::Ok},
    IntegerCase{"-1", -1, EValueRead::Ok},
    IntegerCase{"+7", 7, EValueRead::Ok},
    IntegerCase{"010", 8, EValueRead::Ok},          // octal
    IntegerCase{"0x10", 16, EValueRead::Ok},        // hexadecimal
    IntegerCase{"0XfF", 255, EValueRead::Ok},
    IntegerCase{"-0x10", -16, EValueRead::Ok},
    IntegerCase{"09", 0, EValueRead::Trailing},     // 9 is no octal digit
    IntegerCase{"0x", 0, EValueRead::Trailing},     // the 0 reads, "x" is left
    IntegerCase{"0xg", 0, EValueRead::Trailing},
    IntegerCase{"12abc", 12, EValueRead::Trailing},
    IntegerCase{"1.9", 1, EValueRead::Trailing},
    IntegerCase{"\r\v 42", 42, EValueRead::Ok},     // leading white space skipped
    IntegerCase{"abc", 0, EValueRead::Failed},
    IntegerCase{"", 0, EValueRead::Failed},
    IntegerCase{"-", 0, EValueRead::Failed},
    IntegerCase{"2147483647", 2147483647, EValueRead::Ok},
    IntegerCase{"2147483648", 2147483647, EValueRead::Ok},  // saturates at the 32-bit range
    IntegerCase{"-2147483648", std::numeric_limits<std::int32_t>::min(), EValueRead::Ok},
    IntegerCase{"-99999999999999999999999", std::numeric_limits<std::int32_t>::min(), EValueRead::Ok},
    IntegerCase{"0xFFFFFFFFFFFFFFFFFFFF", 2147483647, EValueRead::Ok},
    IntegerCase{"4294967297", 2147483647, EValueRead::Ok}));  // not 1 as a wrap would give

struct BooleanCase {
    const char* text;
    bool expected;
};

void PrintTo(const BooleanCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class BooleanForm : public testing::TestWithParam<BooleanCase> {};

TEST_P(BooleanForm, IsTrueExactlyForOne)
{
    // Starts at the opposite of the expected answer, so the test fails if ReadBoolean stores
    // nothing.
    bool value = !GetParam().expected;
    ReadBoolean(GetParam().text, value);
    EXPECT_EQ(value, GetParam().expected) << GetParam().text;
}

// The text is read as an integer and compared with 1. That makes "0x1", "01" and even "1abc" true,
// while 2 and -1 are false. The word "true" is no number and gives false.
INSTANTIATE_TEST_SUITE_P(Cases, BooleanForm, testing::Values(
    BooleanCase{"1", true}, BooleanCase{"0x1", true}, BooleanCase{"01", true}, BooleanCase{"1abc", true},
    BooleanCase{"0", false}, BooleanCase{"2", false}, BooleanCase{"-1", false}, BooleanCase{"true", false},
    BooleanCase{"false", false}, BooleanCase{"", false}));

// The outcome separates a clean read from one with text left over and from one without a number.
struct RealCase {
    const char* text;
    double expected;
    EValueRead outcome;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class RealForm : public testing::TestWithParam<RealCase> {};

TEST_P(RealForm, ReadsAsPercentLf)
{
    double value = 12345;
    EXPECT_EQ(ReadReal(GetParam().text, value), GetParam().outcome) << GetParam().text;
    // An exact comparison is intended: the reader must give the double nearest to the text, not
    // one close to it.
    EXPECT_EQ(value, GetParam().expected) << GetParam().text;
}

// The longest valid start counts: "1e" has no exponent digits, so it reads 1 and leaves the "e".
// The words inf and nan are refused, so infinity comes in only through overflow, which is Ok. A
// zero stays zero even when its exponent is too long for any integer type.
INSTANTIATE_TEST_SUITE_P(Cases, RealForm, testing::Values(
    RealCase{"5", 5.0, EValueRead::Ok},
    RealCase{"-2.5", -2.5, EValueRead::Ok},
    RealCase{"+.5", 0.5, EValueRead::Ok},
    RealCase{"5.", 5.0, EValueRead::Ok},
    RealCase{"6.67e-011", 6.67e-11, EValueRead::Ok},
    RealCase{"1.5E+10", 1.5e10, EValueRead::Ok},
    RealCase{"1e", 1.0, EValueRead::Trailing},       // no exponent digits: "e" is text after the number
    RealCase{"1e+", 1.0, EValueRead::Trailing},
    RealCase{"3kg", 3.0, EValueRead::Trailing},
    RealCase{"0x10", 0.0, EValueRead::Trailing},     // no hexadecimal reals
    RealCase{"1,5", 1.0, EValueRead::Trailing},      // never the locale's decimal comma
    RealCase{"\f7", 7.0, EValueRead::Ok},
    RealCase{".", 0.0, EValueRead::Failed},
    RealCase{"inf", 0.0, EValueRead::Failed},
    RealCase{"nan", 0.0, EValueRead::Failed},
    RealCase{"x", 0.0, EValueRead::Failed},
    RealCase{"", 0.0, EValueRead::Failed},
    RealCase{"1e999", std::numeric_limits<double>::infinity(), EValueRead::Ok},   // overflow
    RealCase{"-1e999", -std::numeric_limits<double>::infinity(), EValueRead::Ok},
    RealCase{"1e-999", 0.0, EValueRead::Ok},                                      // underflow
    RealCase{"4.9406564584124654e-324", 4.9406564584124654e-324, EValueRead::Ok}, // subnormal
    RealCase{"1e99999999999999999999999", std::numeric_limits<double>::infinity(), EValueRead::Ok},
    RealCase{"0e99999999999999999999999", 0.0, EValueRead::Ok}));

TEST(RealForm, SinglePrecisionKeepsTheFloatRange)
{
    float value = 0;
    ReadSingle("45.5", value);
    EXPECT_EQ(value, 45.5f);
    // 1e300 is a normal double but lies beyond the largest float, about 3.4e38. It becomes
    // infinity and keeps its sign.
    ReadSingle("1e300", value);
    EXPECT_EQ(value, std::numeric_limits<float>::infinity());
    ReadSingle("-1e300", value);
    EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
}

TEST(RealForm, ManyDigitsReadCorrectlyRounded)
{
    std::string digits = "0.";
    // Far more digits than a double can hold, all of which have to be accepted. The text differs
    // from one third by so little that the nearest double is the same as 1.0 / 3.0.
    digits.append(200000, '3');
    double value = 0;
    EXPECT_EQ(ReadReal(digits, value), EValueRead::Ok);
    EXPECT_EQ(value, 1.0 / 3.0);
}

struct VectorCase {
    const char* text;
    CVector3D expected;
    EValueRead outcome;
};

void PrintTo(const VectorCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class VectorForm : public testing::TestWithParam<VectorCase> {};

TEST_P(VectorForm, ReadsThreePiecesOrNothing)
{
    // The nines show that a failed read sets all three coordinates to 0 and keeps none of the
    // pieces it could read.
    CVector3D value(9, 9, 9);
    EXPECT_EQ(ReadVector(GetParam().text, value), GetParam().outcome) << GetParam().text;
    EXPECT_EQ(value, GetParam().expected) << GetParam().text;
}

// Commas split the text and empty pieces do not count, so "1,,2,3" has three. Parentheses at
// either end are ignored, matched or not. In "1,2,3)x" the third piece is "3)x", which reads 3
// with text left over. A wrong number of pieces fails even when each is readable.
INSTANTIATE_TEST_SUITE_P(Cases, VectorForm, testing::Values(
    VectorCase{"1.5,0,-2", {1.5, 0, -2}, EValueRead::Ok},
    VectorCase{"(1,2,3)", {1, 2, 3}, EValueRead::Ok},
    VectorCase{"((1,2,3))", {1, 2, 3}, EValueRead::Ok},
    VectorCase{"(1,2,3", {1, 2, 3}, EValueRead::Ok},
    VectorCase{"1,,2,3", {1, 2, 3}, EValueRead::Ok},
    VectorCase{",1,2,3,", {1, 2, 3}, EValueRead::Ok},
    VectorCase{"1,2", {0, 0, 0}, EValueRead::Failed},
    VectorCase{"1,2,3,4", {0, 0, 0}, EValueRead::Failed},
    VectorCase{"1,2,x", {0, 0, 0}, EValueRead::Failed},
    VectorCase{"1,2,3)x", {1, 2, 3}, EValueRead::Trailing},
    VectorCase{"1m,2,3", {1, 2, 3}, EValueRead::Trailing},
    VectorCase{"()", {0, 0, 0}, EValueRead::Failed},
    VectorCase{"", {0, 0, 0}, EValueRead::Failed}));

struct ColourCase {
    const char* text;
    float red, green, blue;  // ambient, diffuse and specular; alpha 1
};

// Prints the text of the case with its quotes, so an empty one can be seen.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class ColourForm : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourForm, KeepsTheLowEightBits)
{
    // Starts from another material, so a part that ReadColour fails to set shows up. Emission has
    // to be cleared as well.
    SMaterial value = GreyMaterial;
    ReadColour(GetParam().text, value);
    const SRGBA expected{GetParam().red, GetParam().green, GetParam().blue, 1.0f};
    EXPECT_EQ(value.ambient, expected) << GetParam().text;
    EXPECT_EQ(value.diffuse, expected) << GetParam().text;
    EXPECT_EQ(value.specular, expected) << GetParam().text;
    EXPECT_EQ(value.emission, (SRGBA{0, 0, 0, 0})) << GetParam().text;
}

// Each amount is truncated to a 32-bit integer, reduced to its low eight bits and divided by 255.
// So 300 becomes 300 - 256 = 44, -1 becomes 255 and thus 1.0, and 255.9 becomes 255.
INSTANTIATE_TEST_SUITE_P(Cases, ColourForm, testing::Values(
    ColourCase{"255,128,0", 1.0f, static_cast<float>(128 / 255.0), 0.0f},
    ColourCase{"(0,0,255)", 0.0f, 0.0f, 1.0f},
    ColourCase{"256,0,0", 0.0f, 0.0f, 0.0f},
    ColourCase{"300,-1,255.9", static_cast<float>(44 / 255.0), 1.0f, 1.0f},
    ColourCase{"-1.5,0,0", 1.0f, 0.0f, 0.0f},          // truncated toward zero: -1
    ColourCase{"1e10,0,0", 0.0f, 0.0f, 0.0f},          // does not fit 32 bits: 0
    ColourCase{"1e999,0,0", 0.0f, 0.0f, 0.0f}));

TEST(ColourForm, UnreadableGivesTheDefaultMaterial)
{
    for (const char* text : {"red", "1,2", "1,2,x", ""}) {
        // Set anew for each text, so every failure has to overwrite the material itself.
        SMaterial value = GreyMaterial;
        EXPECT_EQ(ReadColour(text, value), EValueRead::Failed);
        EXPECT_EQ(value, SMaterial()) << text;
    }
}

TEST(ColourForm, EveryAmountWritesBackExactly)
{
    // FormatColour truncates, so an amount stored as a float slightly too small could come back as
    // n - 1. All 256 amounts are tried because such a slip may affect only a few of them.
    for (int n = 0; n < 256; ++n) {
        const std::string text = std::to_string(n) + ",0," + std::to_string(255 - n);
        SMaterial value;
        ReadColour(text, value);
        EXPECT_EQ(FormatColour(value), text);
    }
}

struct NameCase {
    const char* line;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.line)); }

class QuotedName : public testing::TestWithParam<NameCase> {};

TEST_P(QuotedName, IsTheSecondPieceBetweenQuotes)
{
    // A line without a usable name has to clear the old value, not keep it.
    std::string value = "previous";
    ReadQuotedName(GetParam().line, value);
    EXPECT_EQ(value, GetParam().expected) << GetParam().line;
}

// The line is split at its quotes and the second piece is the name. A missing closing quote does
// no harm, text after the closing one is ignored, and a line without quotes has no second piece
// and gives an empty name.
INSTANTIATE_TEST_SUITE_P(Cases, QuotedName, testing::Values(
    NameCase{"Name\t\"Earth\"", "Earth"},
    NameCase{"Name\t\"Big Red Spot\"", "Big Red Spot"},
    NameCase{"Name\t\"\"", ""},
    NameCase{"Name\t\"Open ended", "Open ended"},
    NameCase{"Name\tEarth", ""},
    NameCase{"Name\t\"a\" \"b\"", "a"},
    NameCase{"Name", ""}));

struct RealFormatCase {
    double value;
    const char* expected;
};

// The expected text identifies the case better than the double, which may be printed rounded.
void PrintTo(const RealFormatCase& c, std::ostream* os) { *os << c.expected; }

class RealFormat : public testing::TestWithParam<RealFormatCase> {};

TEST_P(RealFormat, IsPercentGWithAThreeDigitExponent)
{
    EXPECT_EQ(FormatReal(GetParam().value), GetParam().expected);
}

// Six significant digits are kept. 100000 still fits them, while 1000000 needs an exponent. On the
// small side 0.0001 stays plain and 1e-5 does not. Exponents are padded to three digits, so 1e+100
// needs no zero. Infinity is written as an overflowing number because ReadReal refuses "inf".
INSTANTIATE_TEST_SUITE_P(Cases, RealFormat, testing::Values(
    RealFormatCase{0.01, "0.01"},
    RealFormatCase{100000, "100000"},
    RealFormatCase{1000000, "1e+006"},
    RealFormatCase{6.67e-11, "6.67e-011"},
    RealFormatCase{1.5e10, "1.5e+010"},
    RealFormatCase{1e-5, "1e-005"},
    RealFormatCase{1e100, "1e+100"},
    RealFormatCase{1.23456789, "1.23457"},
    RealFormatCase{123456789, "1.23457e+008"},
    RealFormatCase{0.0001, "0.0001"},
    RealFormatCase{0, "0"},
    RealFormatCase{-0.0, "-0"},
    RealFormatCase{-2.5, "-2.5"},
    RealFormatCase{std::numeric_limits<double>::infinity(), "1e+999"},  // reads back as infinity
    RealFormatCase{-std::numeric_limits<double>::infinity(), "-1e+999"}));

TEST(ValueFormat, IntegersVectorsAndColours)
{
    EXPECT_EQ(FormatInteger(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(FormatBoolean(true), "1");
    // Coordinates follow the rules of FormatReal and are joined by commas without blanks, since a
    // blank would split the value into several fields when read.
    EXPECT_EQ(FormatVector({1.23456789, 0, -1e-20}), "1.23457,0,-1e-020");
    EXPECT_EQ(FormatColour(GreenMaterial), "0,255,0");
    // Amounts are multiplied by 255 and truncated, without being clamped: 0.5 gives 127.5 and so
    // 127, 0.999 gives 254.7 and so 254, and -1 gives -255.
    EXPECT_EQ(FormatColour(SMaterial(0.5f, 0.999f, -1.0f, 1.0f)), "127,254,-255");
}

}  // namespace
