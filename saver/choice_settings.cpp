// The table of the saver's choice settings.
#include "saver/choice_settings.h"

#include "saver/configure_dialog.h"
#include "saver/saver_settings.h"

// Keeps the choice settings in one table and finds choices by word and settings by option. A
// choice is handled as its position in Choices, and the Get and Set lambdas cast that position
// from and to the enumeration, so the words must stand in the order of the enumerators: "span" is
// at position 1, which is EMonitorsChoice::Span.
const std::array<SChoiceSetting, ChoiceSettingCount>& ChoiceSettings()
{
    // Built on the first call and kept until the program ends, so pointers to its rows stay valid.
    // With fewer rows than ChoiceSettingCount it would still compile, leaving a row of null
    // pointers.
    static const std::array<SChoiceSetting, ChoiceSettingCount> table = {{
        {"Monitors", "--monitors", MonitorsLabelText, IdMonitors,
         {{"each", "The whole system on each monitor"},
          {"span", "One picture across all monitors"},
          {"different", "A different system on each monitor"},
          {"main", "Main monitor only, others black"}},
         [](const CSaverSettings& s) { return static_cast<int>(s.Monitors); },
         [](CSaverSettings& s, int c) { s.Monitors = static_cast<EMonitorsChoice>(c); }},
        {"Order", "--order", OrderLabelText, IdOrder,
         {{"turn", "In turn"},
          {"shuffle", "Shuffled anew at every start"},
          {"continue", "Carry on after the last one shown"}},
         [](const CSaverSettings& s) { return static_cast<int>(s.Order); },
         [](CSaverSettings& s, int c) { s.Order = static_cast<EOrderChoice>(c); }},
        {"StatusLine", "--status", StatusLabelText, IdStatusLine,
         {{"shown", "Shown"}, {"hidden", "Hidden"}},
         [](const CSaverSettings& s) { return static_cast<int>(s.StatusLine); },
         [](CSaverSettings& s, int c) { s.StatusLine = static_cast<EStatusChoice>(c); }},
        {"BatteryFrameRate", "--battery", BatteryLabelText, IdBatteryFrameRate,
         {{"half", "Half the frames"}, {"full", "All the frames"}},
         [](const CSaverSettings& s) { return static_cast<int>(s.BatteryFrameRate); },
         [](CSaverSettings& s, int c) { s.BatteryFrameRate = static_cast<EBatteryFrameRate>(c); }},
    }};
    return table;
}

std::optional<int> ChoiceOfWord(const SChoiceSetting& setting, const std::string& word)
{
    // For Order, "continue" gives 2, the number Set takes, while "Continue" matches nothing.
    for (std::size_t i = 0; i < setting.Choices.size(); ++i)
        if (word == setting.Choices[i].Word) return static_cast<int>(i);
    return std::nullopt;
}

std::string ChoiceWords(const SChoiceSetting& setting)
{
    std::string words;
    // The bar goes before every word but the first: "shown", then "shown|hidden".
    for (const SChoice& c : setting.Choices) words += (words.empty() ? "" : "|") + std::string(c.Word);
    return words;
}

const SChoiceSetting* ChoiceSettingOfOption(const std::string& option)
{
    for (const SChoiceSetting& s : ChoiceSettings())
        if (option == s.Option) return &s;
    return nullptr;
}
