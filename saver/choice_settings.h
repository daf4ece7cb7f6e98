// The saver's settings that choose among a few words: how the monitors are
// used, the order of the systems, the status line and the frame rate on
// battery. One table declares each once (its stored value name, its words
// with the default first, its command-line option and its dialog control),
// and the store, the command line and the configure dialog all read it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "saver/frame_pacing.h"

class CSaverSettings;

// Monitors: how a full-screen window over several monitors is drawn.
enum class EMonitorsChoice {
    Each,       // each monitor frames the whole system (the same picture on each)
    Span,       // one picture across the whole window
    Different,  // each monitor runs a system of its own from the same source
    Main,       // the main (first) monitor only; the others stay black
};

// Order: which system comes next.
enum class EOrderChoice {
    Turn,      // in turn, from the first
    Shuffle,   // a new order at every start, every system once per round
    Continue,  // in turn, starting after the one shown last time
};

// Status line: drawn at the bottom-left of every picture, or not.
enum class EStatusChoice { Shown, Hidden };

// Frame rate on battery: EBatteryFrameRate (saver/frame_pacing.h), whose
// pacing it sets.

struct SChoice {
    const char* Word;  // the stored word and the option's value
    const char* Text;  // what the dialog shows
};

struct SChoiceSetting {
    const char* ValueName;  // the stored value ("Monitors")
    const char* Option;     // the one-run command-line option ("--monitors")
    const char* Label;      // the dialog's label
    int Control;            // the dialog's drop-down list
    std::vector<SChoice> Choices;  // the default first
    int (*Get)(const CSaverSettings&);
    void (*Set)(CSaverSettings&, int);
};

inline constexpr std::size_t ChoiceSettingCount = 4;

// The four settings, in the dialog's order: Monitors, Order, StatusLine,
// BatteryFrameRate.
const std::array<SChoiceSetting, ChoiceSettingCount>& ChoiceSettings();

// The position of word among the setting's choices (exact, case-sensitive
// as the stored "true" is); nothing for any other text.
std::optional<int> ChoiceOfWord(const SChoiceSetting& setting, const std::string& word);

// "each|span|different|main": the words for a usage text or an error.
std::string ChoiceWords(const SChoiceSetting& setting);

// The setting whose option is given ("--monitors"), or null.
const SChoiceSetting* ChoiceSettingOfOption(const std::string& option);
