// The saver's own settings (as opposed to a system's, which come from its
// file): where systems come from and how long each is shown. They persist as
// string values in the settings store under SaverSettingsKey.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/array.h"
#include "saver/choice_settings.h"

// The key of the saver's values in the settings store.
inline constexpr const char* SaverSettingsKey = "Software\\Quillfen\\Zelmora\\ScreenSaver\\";

// Reads of a value use a buffer of this many characters, terminator
// included: a longer text does not fit and counts as missing. Texts are
// UTF-8, so a character may take several bytes ("Łukasz" is 7 bytes and 6
// characters); text that is not UTF-8 counts a character a byte.
inline constexpr std::size_t SettingBufferBytes = 260;

// The characters of a text by the rule above.
std::size_t SettingTextLength(const std::string& text);

// Frames per system (NumStepsPerFile) while none is stored.
inline constexpr std::int32_t DefaultFramesPerSystem = 5000;

// The archive server used while no "ArchiveServer" value is stored.
inline constexpr const char* DefaultArchiveServer = "http://www.quillfen.com";

class CSaverSettings {
public:
    bool DownloadFromWeb = true;        // daily archive instead of the folder
    std::string Directory;              // folder of system files, with its final separator; ""
    std::int32_t NumStepsPerFile = DefaultFramesPerSystem;  // frames per system
    CArray<std::string> Files;          // folder playlist (full paths); not stored
    // The daily archive's server, "http://host[:port]" (a bare host means
    // http); the value "ArchiveServer", default DefaultArchiveServer. Only
    // read: the configure dialog does not edit it.
    std::string ArchiveServer = DefaultArchiveServer;
    // The choice settings (saver/choice_settings.h), each stored as one of
    // its words; an unknown word or a value of another type reads as the
    // default, the first word.
    EMonitorsChoice Monitors = EMonitorsChoice::Each;         // "Monitors"
    EOrderChoice Order = EOrderChoice::Turn;                  // "Order"
    EStatusChoice StatusLine = EStatusChoice::Shown;          // "StatusLine"
    EBatteryFrameRate BatteryFrameRate = EBatteryFrameRate::Half;   // "BatteryFrameRate"
    // The name of the system shown last (a folder file's name without its
    // folder, or an archive day's file name), for Order "continue": the
    // value "LastSystem", written by the saver as it takes each system up,
    // never by the dialog. "".
    std::string LastSystem;
};

// The process's settings: created at start, destroyed by ReleaseGlobals.
extern CSaverSettings* g_Settings;

// The text a stored value gives the setting of that name, or nothing when it
// cannot be read: a string that fits the read buffer; a 32-bit number for
// "DownloadFromWeb" (not 0: "true", 0: "false") and "NumStepsPerFile" (the
// signed number in decimal); any other type or setting, nothing.
struct SStoreValue;
std::optional<std::string> SettingText(const std::string& name, const SStoreValue& value);

// True and the text when the value can be read (SettingText); false
// otherwise, leaving text unchanged. On Windows a user's value that cannot
// be read lets the machine's apply.
bool ReadSetting(const std::string& name, std::string& text);

// True when the value was stored as a string.
bool WriteSetting(const std::string& name, const std::string& text);

// Fills DownloadFromWeb, Directory, NumStepsPerFile, ArchiveServer, the
// choice settings and LastSystem of g_Settings from the store, with the
// defaults for missing values. Files is not touched. Does nothing without a
// settings object.
void LoadSaverSettings();

// Stores DownloadFromWeb, Directory, NumStepsPerFile and the choice
// settings of g_Settings in one write, ignoring failures (ArchiveServer and
// LastSystem are not written here).
void SaveSaverSettings();

// Stores name as "LastSystem" (and keeps it in g_Settings); failures are
// ignored.
void SaveLastSystem(const std::string& name);

// The leading decimal integer of a text: optional white space, an optional
// sign, then digits up to the first other character; 0 without digits. A
// number beyond the 32-bit range saturates at its nearest end.
std::int32_t LeadingInteger(const std::string& text);

// Settings given for one run (the saver's command line): applied over the
// loaded settings when the saver window is created, never stored.
struct SSettingsOverrides {
    std::optional<std::string> Folder;          // play this folder
    std::optional<std::int32_t> FramesPerSystem;  // NumStepsPerFile
    std::optional<std::string> ArchiveServer;   // play the archive of this server
    // The choice settings, by their position in ChoiceSettings(): the
    // position of the chosen word.
    std::array<std::optional<int>, ChoiceSettingCount> Choices;
};
extern SSettingsOverrides g_SettingsOverrides;

// Applies g_SettingsOverrides to g_Settings: a folder sets DownloadFromWeb
// false and Directory to the folder with a final "/"; an archive server sets
// DownloadFromWeb true and ArchiveServer; a choice sets its setting.
void ApplySettingsOverrides();

// Takes "--monitors span" and the like into overrides. Nothing when option
// names no choice setting; otherwise "" when the value is one of its words,
// else the error to show ("--monitors needs each|span|different|main, not 'x'").
std::optional<std::string> TakeChoiceOverride(const std::string& option, const std::string& value,
                                              SSettingsOverrides& overrides);
