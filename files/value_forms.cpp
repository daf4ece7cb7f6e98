// Reading and writing the value forms of a system file.
#include "files/value_forms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "files/decimal_chars.h"

namespace {

// Converts text fields to typed values and typed values back to text, holding no state between
// calls. Integers and booleans go through ReadInteger, while every real, alone or inside a vector
// or colour, goes through ScanReal, which reports how many characters it used. Comparing that
// count with the field's length separates a clean read from one with text left over. Each public
// reader gives its output a fallback value even when nothing reads, so callers may ignore the
// outcome. The Format functions produce text in the forms the readers accept, apart from NaN.
bool IsCSpace(char c)
{
    // Spelled out instead of calling isspace, whose answer depends on the locale and which is
    // undefined for negative char values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns text.size() for a blank field, so callers must check the bound before looking at the
// next character.
std::size_t SkipSpace(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return i;
}

// White space after the number counts as leftover text too: "5 " gives Trailing.
EValueRead Outcome(std::size_t consumed, std::size_t size)
{
    return consumed == size ? EValueRead::Ok : EValueRead::Trailing;
}

// Reads the longest prefix of text that is a real (after white space);
// returns the number of characters consumed, 0 when there is no number.
std::size_t ScanReal(std::string_view text, double& value)
{
    value = 0.0;
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign stays outside the range handed to ReadDecimal and is applied at the end, so "-0"
    // yields negative zero and an overflow gets the right infinity.
    const std::size_t mantissaBegin = i;
    std::size_t digits = 0;
    // Decimal magnitude of the first non-zero digit, to tell overflow from
    // underflow: a value of about 10^magnitude before the exponent.
    long long magnitude = 0;
    // Once the digits are scanned, a non-zero number is below 10^magnitude and at least a tenth of
    // that: "123.4" gives 3, "0.05" gives -1.
    bool seenNonZero = false;
    while (i < text.size() && IsDigit(text[i])) {
        if (seenNonZero || text[i] != '0') {
            seenNonZero = true;
            ++magnitude;
        }
        ++digits;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            if (!seenNonZero) {
                if (text[i] != '0') seenNonZero = true;
                else --magnitude;
            }
            ++digits;
            ++i;
        }
    }
    // Digits on either side of the point suffice, so "5." and ".5" pass while "." or a bare sign
    // is no number.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // A second cursor looks ahead, and i moves only when an exponent digit is found. "2e+"
        // therefore reads as 2 with "e+" left over.
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            long long exponent = 0;
            while (j < text.size() && IsDigit(text[j])) {
                // Growth stops once the exponent reaches 10^9, which keeps it far from
                // overflowing; the remaining digits are still consumed.
                if (exponent < 1000000000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            magnitude += expNegative ? -exponent : exponent;
            i = j;
        }
    }
    double parsed = 0.0;
    const char* first = text.data() + mantissaBegin;
    const char* last = text.data() + i;
    const EDecimalRead read = ReadDecimal(first, last, parsed);
    if (read == EDecimalRead::OutOfRange) {
        // "1e999" has magnitude 1 + 999 = 1000 and becomes infinity; "1e-999" has 1 - 999 = -998
        // and becomes 0.
        parsed = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (read != EDecimalRead::Ok) {
        return 0;  // cannot happen for text of the grammar above
    }
    value = negative ? -parsed : parsed;
    return i;
}

// The pieces of a vector or colour value: leading "(" and trailing ")"
// removed, cut at commas, empty pieces dropped. Returns the number of pieces,
// keeping at most four (four means "more than three").
std::size_t VectorPieces(std::string_view text, std::array<std::string_view, 4>& pieces)
{
    // Parentheses need not balance, and any number at either end is dropped. The pieces are views
    // into the caller's text, which must outlive them.
    std::size_t b = 0;
    while (b < text.size() && text[b] == '(') ++b;
    std::size_t e = text.size();
    while (e > b && text[e - 1] == ')') --e;
    text = text.substr(b, e - b);
    std::size_t count = 0;
    std::size_t start = 0;
    // Stopping at four pieces is enough to reject a longer list. Because empty pieces are dropped,
    // "1,,2,3" still counts as three.
    while (start <= text.size() && count < pieces.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        if (comma > start) pieces[count++] = text.substr(start, comma - start);
        start = comma + 1;
    }
    return count;
}

// Reads three reals from the pieces of a vector value.
EValueRead ReadThree(std::string_view text, double (&out)[3])
{
    std::array<std::string_view, 4> pieces;
    if (VectorPieces(text, pieces) != 3) return EValueRead::Failed;
    EValueRead outcome = EValueRead::Ok;
    for (int k = 0; k < 3; ++k) {
        const std::size_t used = ScanReal(pieces[k], out[k]);
        // Earlier elements of out may already be filled here, so callers must discard the array on
        // Failed.
        if (used == 0) return EValueRead::Failed;
        if (used != pieces[k].size()) outcome = EValueRead::Trailing;
    }
    return outcome;
}

// Truncates toward zero to a 32-bit integer; 0 when it does not fit.
std::int32_t TruncateToInt32(double value)
{
    // The bounds are open and the lower one sits one further out, because -2147483648.9 still
    // truncates to a valid integer. NaN fails the comparisons and gives 0; casting it or an
    // out-of-range value would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(value);
}

// The three-digit exponent: "1e+10" becomes "1e+010".
std::string WidenExponent(std::string text)
{
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;
    // Relies on a sign always following the 'e'. For "1e+10" digitsAt is 3 and two digits remain,
    // so one zero is inserted.
    const std::size_t digitsAt = e + 2;  // after the sign
    const std::size_t digits = text.size() - digitsAt;
    if (digits < 3) text.insert(digitsAt, 3 - digits, '0');
    return text;
}

}  // namespace

EValueRead ReadInteger(std::string_view text, std::int32_t& value)
{
    value = 0;
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '0') {
        // The prefix counts only when a hexadecimal digit follows. "0x" alone reads as octal 0
        // with "x" left over.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && HexValue(text[i + 2]) >= 0) {
            base = 16;
            i += 2;
        } else {
            // The leading zero is not skipped, so it counts as a digit and "0" succeeds. "08"
            // reads as 0 and leaves "8".
            base = 8;
        }
    }
    const std::size_t digitsBegin = i;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t Limit = std::uint64_t{1} << 32;  // saturates beyond this
    while (i < text.size()) {
        const int d = HexValue(text[i]);
        if (d < 0 || d >= base) break;
        // Capping at 2^32 on each round keeps the 64-bit product from wrapping however many digits
        // follow, and stays above both 32-bit limits so saturation still triggers.
        magnitude = std::min<std::uint64_t>(magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d), Limit);
        ++i;
    }
    if (i == digitsBegin) return EValueRead::Failed;
    // The magnitude 2^31 has no positive 32-bit counterpart, so it is mapped straight to the
    // minimum instead of being negated.
    if (negative)
        value = magnitude >= (std::uint64_t{1} << 31) ? std::numeric_limits<std::int32_t>::min()
                                                        : -static_cast<std::int32_t>(magnitude);
    else
        value = magnitude > 0x7FFFFFFFu ? std::numeric_limits<std::int32_t>::max()
                                        : static_cast<std::int32_t>(magnitude);
    return Outcome(i, text.size());
}

EValueRead ReadBoolean(std::string_view text, bool& value)
{
    std::int32_t number = 0;
    const EValueRead outcome = ReadInteger(text, number);
    // Other numbers, such as 2, give false yet still report Ok.
    value = number == 1;
    return outcome;
}

EValueRead ReadReal(std::string_view text, double& value)
{
    const std::size_t used = ScanReal(text, value);
    if (used == 0) return EValueRead::Failed;
    return Outcome(used, text.size());
}

float ToSingle(double value)
{
    constexpr double Largest = std::numeric_limits<float>::max();
    // Tested before the cast because converting a double beyond the float range is undefined. NaN
    // passes both tests and stays NaN.
    if (value > Largest) return std::numeric_limits<float>::infinity();
    if (value < -Largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

EValueRead ReadSingle(std::string_view text, float& value)
{
    double number = 0.0;
    const EValueRead outcome = ReadReal(text, number);
    // Overflow does not alter the outcome: "1e300" is Ok with an infinite value.
    value = ToSingle(number);
    return outcome;
}

EValueRead ReadVector(std::string_view text, CVector3D& value)
{
    value = CVector3D();
    double xyz[3] = {0.0, 0.0, 0.0};
    const EValueRead outcome = ReadThree(text, xyz);
    if (outcome != EValueRead::Failed) value = CVector3D(xyz[0], xyz[1], xyz[2]);
    return outcome;
}

EValueRead ReadColour(std::string_view text, SMaterial& value)
{
    value = SMaterial();
    double rgb[3] = {0.0, 0.0, 0.0};
    const EValueRead outcome = ReadThree(text, rgb);
    if (outcome == EValueRead::Failed) return outcome;
    float amount[3];
    for (int k = 0; k < 3; ++k) {
        // Going through unsigned makes the mask wrap modulo 256: 300.7 truncates to 300 and keeps
        // 44, and -1 keeps 255.
        const std::uint32_t bits = static_cast<std::uint32_t>(TruncateToInt32(rgb[k]));
        amount[k] = static_cast<float>(static_cast<double>(bits & 0xFFu) / 255.0);
    }
    value = SMaterial(amount[0], amount[1], amount[2], 1.0f, amount[0], amount[1], amount[2], 1.0f);
    return outcome;
}

EValueRead ReadQuotedName(std::string_view line, std::string& value)
{
    value.clear();
    std::size_t pieces = 0;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t quote = line.find('"', start);
        if (quote == std::string_view::npos) quote = line.size();
        // The count advances only for non-empty pieces, thanks to the short circuit. In `name
        // "Earth"` the text before the quote is the first piece and Earth the second, so a line
        // opening with the quote would yield what follows the closing one.
        if (quote > start && ++pieces == 2) {
            value.assign(line.substr(start, quote - start));
            return EValueRead::Ok;
        }
        start = quote + 1;
    }
    return EValueRead::Failed;
}

std::string FormatInteger(std::int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end pointer sets the length. The longest value,
    // -2147483648, takes 11 characters.
    return std::string(buffer, result.ptr);
}

std::string FormatBoolean(bool value) { return value ? "1" : "0"; }

std::string FormatReal(double value)
{
    // Infinity is written as a number that reads back as infinity; NaN never
    // comes from a file and is written as the C library's "nan".
    if (std::isnan(value)) return "nan";
    // ScanReal turns this text back into infinity, since its magnitude of 1000 lies beyond the
    // double range.
    if (std::isinf(value)) return value > 0 ? "1e+999" : "-1e+999";
    char buffer[64];
    return WidenExponent(std::string(buffer, WriteSixDigits(buffer, sizeof buffer, value)));
}

std::string FormatVector(const CVector3D& value)
{
    // Six significant digits per component, so reading the text back may give a slightly different
    // vector.
    return FormatReal(value.x) + ',' + FormatReal(value.y) + ',' + FormatReal(value.z);
}

std::string FormatColour(const SMaterial& value)
{
    std::string text;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) text += ',';
        // Truncates rather than rounds: 0.5 gives 127.5 and is written as 127. Only ambient is
        // consulted, so differing diffuse or specular colours, alpha and emission are not written.
        text += FormatInteger(TruncateToInt32(static_cast<double>(value.ambient[k]) * 255.0));
    }
    return text;
}
