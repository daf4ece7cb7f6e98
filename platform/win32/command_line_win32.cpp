// The screen saver's command line.
#include "platform/win32/command_line_win32.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A window handle in decimal (as Windows writes it) or with 0x in
// hexadecimal, up to the next blank; false for anything else and for 0.
bool ParseHandle(const std::string& text, std::size_t at, std::uintptr_t& handle)
{
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    std::string digits = text.substr(at, end - at);
    unsigned base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 20) return false;
    std::uintptr_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        if (digit >= base) return false;
        if (value > (UINTPTR_MAX - digit) / base) return false;
        value = value * base + digit;
    }
    if (value == 0) return false;
    handle = value;
    return true;
}

// The position after blanks and one optional ":" (with blanks around it).
std::size_t HandleStart(const std::string& text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && text[at] == ':') ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// Takes the options of the choice settings out of text, into overrides;
// false for an option without a value or with a value not among its words.
bool TakeOptions(std::string& text, SSettingsOverrides& overrides)
{
    std::string rest;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        while (at < text.size() && !IsBlank(text[at])) ++at;
        const std::string token = text.substr(start, at - start);
        const std::size_t equals = token.find('=');
        const std::string name = token.substr(0, equals);
        if (token.rfind("--", 0) != 0 || !ChoiceSettingOfOption(name)) {
            rest += text.substr(start, at - start);
            while (at < text.size() && IsBlank(text[at])) rest += text[at++];
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = token.substr(equals + 1);
        } else {
            while (at < text.size() && IsBlank(text[at])) ++at;
            const std::size_t valueStart = at;
            while (at < text.size() && !IsBlank(text[at])) ++at;
            value = text.substr(valueStart, at - valueStart);
        }
        const std::optional<std::string> error = TakeChoiceOverride(name, value, overrides);
        if (!error || !error->empty()) return false;
        while (at < text.size() && IsBlank(text[at])) ++at;
    }
    text = rest;
    return true;
}

}  // namespace

SScreenSaverCommandLine ParseScreenSaverCommandLine(const std::string& given)
{
    SScreenSaverCommandLine result;
    std::string text = given;
    if (!TakeOptions(text, result.Overrides)) {
        result.Mode = EScreenSaverMode::Invalid;
        return result;
    }
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return result;  // no argument: the configure dialog
    if (text[at] == '/' || text[at] == '-') ++at;
    if (at == text.size()) {
        result.Mode = EScreenSaverMode::Invalid;
        return result;
    }
    const char letter = static_cast<char>(text[at] | 0x20);  // ASCII lower case
    ++at;
    switch (letter) {
    case 's':
        result.Mode = EScreenSaverMode::FullScreen;
        break;
    case 'p':
    case 'l':
        result.Mode = ParseHandle(text, HandleStart(text, at), result.Window) ? EScreenSaverMode::Preview
                                                                               : EScreenSaverMode::Invalid;
        break;
    case 'c': {
        result.Mode = EScreenSaverMode::Configure;
        // The owner comes after ":" (as the Screen Saver Settings page
        // passes it) or after a blank; without a usable one the dialog has
        // no owner.
        if (!ParseHandle(text, HandleStart(text, at), result.Window)) result.Window = 0;
        break;
    }
    case 'a':
        result.Mode = EScreenSaverMode::Password;
        break;
    default:
        result.Mode = EScreenSaverMode::Invalid;
        break;
    }
    return result;
}
