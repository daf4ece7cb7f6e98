// The saver's settings over the platform's settings store.
#include "saver/saver_settings.h"

#include <climits>

#include "saver/services/file_system.h"
#include "saver/services/settings_store.h"

// Moves the saver's settings between g_Settings and the settings store, where they are written as
// strings, and lays the overrides of one run over them. Reading goes through SettingText, which
// turns a stored string or number into text, and the loader then parses that text. Overrides must
// be applied after loading, since loading assigns the same fields again. The functions that work
// on g_Settings do nothing while it is null.
CSaverSettings* g_Settings = nullptr;
SSettingsOverrides g_SettingsOverrides;

namespace {

CSettingsStore OpenStore() { return CSettingsStore(CSettingsStore::DefaultPath()); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::size_t SettingTextLength(const std::string& text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The first byte tells how many bytes the character takes. Bytes 0x80 to 0xC1 and 0xF5 to
        // 0xFF cannot begin one and give 0, which fails the check below.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4                    ? 4
                                                                                     : 0;
        // The bounds test comes first, so a sequence cut off by the end of the text is rejected
        // before its missing bytes are read.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // One bad sequence makes the whole text count by bytes, including the characters already
        // counted.
        if (!valid) return text.size();
        i += length;
    }
    return characters;
}

std::optional<std::string> SettingText(const std::string& name, const SStoreValue& value)
{
    // At most 259 characters pass. The length is taken over all the stored data, so bytes after a
    // first zero count toward it although they are then cut off.
    if (value.Type == EStoreValueType::String) {
        // The text and its terminating zero must fit the buffer.
        if (SettingTextLength(value.Data) + 1 > SettingBufferBytes) return std::nullopt;
        // A string value ends at its first zero byte.
        return value.Data.substr(0, value.Data.find('\0'));
    }
    if (value.Type == EStoreValueType::Dword && value.Data.size() == 4) {
        std::uint32_t n = 0;
        // The number is stored lowest byte first, so the loop starts at the last byte: 88 13 00 00
        // in hex becomes 0x1388, which is 5000.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(value.Data[static_cast<std::size_t>(i)]);
        // Only where a number means something: a switch is on when it is
        // not 0, a count is the signed 32-bit number.
        if (name == "DownloadFromWeb") return std::string(n != 0 ? "true" : "false");
        // The cast makes FF FF FF FF the text "-1", which LeadingInteger reads back as -1.
        if (name == "NumStepsPerFile") return std::to_string(static_cast<std::int32_t>(n));
    }
    return std::nullopt;
}

bool ReadSetting(const std::string& name, std::string& text)
{
    SStoreValue value;
    const auto usable = [&name](const SStoreValue& v) { return SettingText(name, v).has_value(); };
    if (!OpenStore().ReadUsableValue(SaverSettingsKey, name, usable, value)) return false;
    // Relies on a true result meaning that the value passed the test above, as the optional is
    // dereferenced unchecked.
    text = *SettingText(name, value);
    return true;
}

bool WriteSetting(const std::string& name, const std::string& text)
{
    CSettingsStore store = OpenStore();
    return store.WriteValue(SaverSettingsKey, name, SStoreValue{EStoreValueType::String, text});
}

std::int32_t LeadingInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // Either sign is consumed, but only one: "+-5" stops at the minus and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Held at 2147483648, one past INT32_MAX, so that the lowest negative number can still be
        // reached. Holding it after each digit also keeps the next step at or below 21474836489,
        // so a text of any length cannot overflow.
        if (magnitude > static_cast<long long>(INT32_MAX) + 1) magnitude = static_cast<long long>(INT32_MAX) + 1;
    }
    const long long value = negative ? -magnitude : magnitude;
    // Only a positive number held at 2147483648 gets here; its negative fits the cast below.
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

void LoadSaverSettings()
{
    if (!g_Settings) return;
    std::string download;
    if (!ReadSetting("DownloadFromWeb", download)) download = "true";
    if (!ReadSetting("Directory", g_Settings->Directory)) g_Settings->Directory = "";
    std::string steps;
    if (!ReadSetting("NumStepsPerFile", steps)) steps = "5000";
    if (!ReadSetting("ArchiveServer", g_Settings->ArchiveServer)) g_Settings->ArchiveServer = DefaultArchiveServer;
    // Only the exact word "true" turns the download on; any other readable text turns it off.
    g_Settings->DownloadFromWeb = download == "true";
    // The default stands in only for a value that cannot be read: a stored text without digits
    // gives 0, not 5000.
    g_Settings->NumStepsPerFile = LeadingInteger(steps);
    for (const SChoiceSetting& setting : ChoiceSettings()) {
        std::string word;
        const std::optional<int> choice = ReadSetting(setting.ValueName, word) ? ChoiceOfWord(setting, word) : std::nullopt;
        // An unreadable value and an unknown word both leave the choice empty, and so end at
        // position 0.
        setting.Set(*g_Settings, choice.value_or(0));
    }
    if (!ReadSetting("LastSystem", g_Settings->LastSystem)) g_Settings->LastSystem = "";
}

void SaveSaverSettings()
{
    if (!g_Settings) return;
    // One write for the three: a failure part of the way (a full disk, a
    // crash) leaves the old settings, never some old and some new.
    const auto text = [](const std::string& t) { return SStoreValue{EStoreValueType::String, t}; };
    std::vector<std::pair<std::string, SStoreValue>> values = {
        {"DownloadFromWeb", text(g_Settings->DownloadFromWeb ? "true" : "false")},
        {"Directory", text(g_Settings->Directory)},
        {"NumStepsPerFile", text(std::to_string(g_Settings->NumStepsPerFile))}};
    for (const SChoiceSetting& setting : ChoiceSettings()) {
        const int choice = setting.Get(*g_Settings);
        // A position outside the list is stored as the first word, so the index below stays within
        // the choices.
        const bool known = choice >= 0 && static_cast<std::size_t>(choice) < setting.Choices.size();
        values.emplace_back(setting.ValueName, text(setting.Choices[known ? static_cast<std::size_t>(choice) : 0].Word));
    }
    CSettingsStore store = OpenStore();
    store.WriteValues(SaverSettingsKey, values);
}

void SaveLastSystem(const std::string& name)
{
    // An unchanged name causes no write. Since the name is kept in memory before it is stored, a
    // failed write is not tried again for that same name.
    if (!g_Settings || g_Settings->LastSystem == name) return;
    g_Settings->LastSystem = name;
    WriteSetting("LastSystem", name);
}

void ApplySettingsOverrides()
{
    if (!g_Settings) return;
    const SSettingsOverrides& o = g_SettingsOverrides;
    if (o.Folder) {
        g_Settings->DownloadFromWeb = false;
        g_Settings->Directory = *o.Folder;
        // The test for empty must come first, because back() needs at least one character.
        if (g_Settings->Directory.empty() || g_Settings->Directory.back() != PathSeparator)
            g_Settings->Directory += PathSeparator;
    }
    if (o.FramesPerSystem) g_Settings->NumStepsPerFile = *o.FramesPerSystem;
    // Comes after the folder, so when both are given DownloadFromWeb ends up true, while Directory
    // still holds the folder.
    if (o.ArchiveServer) {
        g_Settings->DownloadFromWeb = true;
        g_Settings->ArchiveServer = *o.ArchiveServer;
    }
    for (std::size_t i = 0; i < ChoiceSettingCount; ++i)
        if (o.Choices[i]) ChoiceSettings()[i].Set(*g_Settings, *o.Choices[i]);
}

std::optional<std::string> TakeChoiceOverride(const std::string& option, const std::string& value,
                                              SSettingsOverrides& overrides)
{
    const SChoiceSetting* setting = ChoiceSettingOfOption(option);
    if (!setting) return std::nullopt;
    const std::optional<int> choice = ChoiceOfWord(*setting, value);
    if (!choice) return option + " needs " + ChoiceWords(*setting) + ", not '" + value + "'";
    // The distance from the first entry is the setting's position, the same index by which
    // ApplySettingsOverrides finds it. This needs the pointer to point into the array of
    // ChoiceSettings().
    overrides.Choices[static_cast<std::size_t>(setting - ChoiceSettings().data())] = *choice;
    return std::string();
}
