// The system file reader: sections, key lines and the planet name rule.
#include <array>
#include <string>

#include "files/system_keys.h"
#include "files/system_serializer.h"

namespace {

// Turns the lines of a system file into the serializer's document. Run clears the document, looks
// for section headers and hands each to a section method, which takes lines through ReadSection
// until one ends the section; m_line and m_lineNumber are the shared place in the input. Key lines
// are resolved through the key tables and stored at once, in the settings or in a record that is
// added when its section ends. Malformed lines do not stop the reading: they are noted to the
// observer, if there is one.
enum class ESection { None, Settings, SolarPlane, Planet, TestParticleSet };

// These headers are interchangeable: each opens a section that accepts the keys of all five
// groups, so G under "Drawing Settings" still sets the simulation's G.
constexpr std::array<std::string_view, 5> SettingsHeaders = {
    "Simulation Settings", "Drawing Settings", "Environment Settings", "View Controls", "Fun Controls"};

// The whole line must match, case included. "Planet" followed by a blank is None, and so is
// "planet".
ESection SectionOf(std::string_view line)
{
    for (std::string_view header : SettingsHeaders)
        if (line == header) return ESection::Settings;
    if (line == "Solar Plane") return ESection::SolarPlane;
    if (line == "Planet") return ESection::Planet;
    if (line == "Test Particle Set") return ESection::TestParticleSet;
    return ESection::None;
}

// Only tabs go. A leading blank stays, so " Planet" is not a header, while " Mass 5" inside a
// section still splits into two fields.
std::string_view StripLeadingTabs(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] == '\t') ++i;
    return line.substr(i);
}

bool IsSeparator(char c) { return c == '\t' || c == ' '; }

// The fields of a line: cut at tabs and blanks, runs counting as one, no
// empty fields. Keeps the first two and counts all of them.
struct SFields {
    std::size_t Count = 0;
    // Key and Value point into the line that was split, so they hold only until the next line is
    // read.
    std::string_view Key;
    std::string_view Value;
};

// "Mass", a tab, a blank and "5.0" give Count 2. "Position 1, 2, 3" gives Count 4 with Value "1,",
// which is no key line and ends the section.
SFields SplitFields(std::string_view line)
{
    SFields fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        // Reached after trailing separators; without it "G 1 " would count a third, empty field
        // and end its section.
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i])) ++i;
        const std::string_view field = line.substr(start, i - start);
        if (fields.Count == 0) fields.Key = field;
        else if (fields.Count == 1) fields.Value = field;
        ++fields.Count;
    }
    return fields;
}

bool IsBlank(std::string_view line)
{
    for (char c : line)
        if (!IsSeparator(c)) return false;
    return true;
}

std::string Quoted(std::string_view text)
{
    // A line may be up to a mebibyte long, so a message shows 60 bytes of it at most and marks the
    // cut with dots.
    constexpr std::size_t Shown = 60;
    std::string q = "\"";
    q.append(text.substr(0, Shown));
    if (text.size() > Shown) q += "...";
    q += '"';
    return q;
}

template <class R>
bool IsKeyOf(std::span<const SKey<R>> keys, std::string_view name)
{
    return FindKey(keys, name) != nullptr;
}

// Which section kind knows a key, for the message about a misplaced key.
const char* SectionKnowing(std::string_view key)
{
    // The five settings tables share one answer because any settings section takes any of their
    // keys.
    if (IsKeyOf(SimulationSettingsKeys(), key) || IsKeyOf(DrawingSettingsKeys(), key) ||
        IsKeyOf(EnvironmentSettingsKeys(), key) || IsKeyOf(ViewControlsKeys(), key) ||
        IsKeyOf(FunControlsKeys(), key))
        return "a settings";
    if (IsKeyOf(PlanetKeys(), key)) return "a Planet";
    if (IsKeyOf(SolarPlaneKeys(), key)) return "a Solar Plane";
    if (IsKeyOf(TestParticleSetKeys(), key)) return "a Test Particle Set";
    return nullptr;
}

}  // namespace

// One run of ReadSystem: the source, the line count and the observer.
class CSystemReader {
public:
    CSystemReader(CSystemSerializer& target, CLineSource& source, CReadObserver* observer)
        : m_target(target), m_source(source), m_observer(observer)
    {
    }

    void Run()
    {
        // Comes before the first read, so keys absent from the file keep their defaults and
        // nothing of the previous document remains, even when the source throws at once.
        Reset();
        while (NextLine()) {
            if (m_line.empty() || m_line[0] == '\'') continue;
            // Each section method also consumes the line that ended its section, so this loop goes
            // on with the line after it.
            switch (SectionOf(m_line)) {
            case ESection::Settings: ReadSettingsSection(); break;
            case ESection::SolarPlane: ReadSolarPlaneSection(); break;
            case ESection::Planet: ReadPlanetSection(); break;
            case ESection::TestParticleSet: ReadTestParticleSetSection(); break;
            case ESection::None:
                if (!IsBlank(m_line))
                    Note(EReadNoteKind::SkippedLine, {}, "not a section header and not inside a section; skipped");
                break;
            }
        }
        // Decided after the last line, because solar plane sections may stand anywhere in the
        // file; a single one is enough to keep the defaults out.
        if (m_target.m_environmentSettings.SolarPlanes.IsEmpty())
            m_target.m_environmentSettings.AddDefaultSolarPlanes();
    }

private:
    void Reset()
    {
        m_target.m_planets.RemoveAll();
        m_target.m_testParticleSets.RemoveAll();
        m_target.m_simulationSettings.ResetToDefaults();
        m_target.m_drawingSettings.ResetToDefaults();
        m_target.m_environmentSettings.ResetToDefaults();
        m_target.m_viewControls.ResetToDefaults();
        m_target.m_funControls.ResetToDefaults();
    }

    // Reads the next line into m_line, leading tabs removed.
    bool NextLine()
    {
        if (!m_source.ReadLine(m_raw)) return false;
        ++m_lineNumber;
        // m_line views m_raw, so the next ReadLine invalidates it; text needed for longer must be
        // copied.
        m_line = StripLeadingTabs(m_raw);
        return true;
    }

    void Note(EReadNoteKind kind, std::string_view section, std::string message)
    {
        NoteAt(m_lineNumber, m_line, kind, section, std::move(message));
    }

    void NoteAt(std::size_t lineNumber, std::string_view line, EReadNoteKind kind, std::string_view section,
                std::string message)
    {
        if (!m_observer) return;
        SReadNote note;
        note.LineNumber = lineNumber;
        note.Kind = kind;
        note.Section = section;
        note.Line = line;
        note.Message = std::move(message);
        m_observer->OnReadNote(note);
    }

    // Reads the lines of a section up to and including the one that ends it.
    // `onKeyLine(fields)` handles each key line; `onOther(fields)` may claim a
    // line that is not a key line (the planet name rule) by returning true.
    template <class OnKeyLine, class OnOther>
    void ReadSection(std::string_view section, OnKeyLine&& onKeyLine, OnOther&& onOther)
    {
        while (NextLine()) {
            if (!m_line.empty() && m_line[0] == '\'') continue;
            const SFields fields = SplitFields(m_line);
            // Asked before the field count is looked at, so a line such as Name "Alpha Centauri",
            // with three fields, does not end a Planet section.
            if (onOther(fields)) continue;
            if (fields.Count == 2) {
                onKeyLine(fields);
                continue;
            }
            // A blank line has Count 0 and is the ordinary end, without a note. One field, or
            // three and more, also ends the section but is noted, because that line is used up and
            // Run does not see it.
            if (fields.Count != 0) NoteEarlyEnd(section, fields);
            return;
        }
    }

    template <class OnKeyLine>
    void ReadSection(std::string_view section, OnKeyLine&& onKeyLine)
    {
        ReadSection(section, onKeyLine, [](const SFields&) { return false; });
    }

    void NoteEarlyEnd(std::string_view section, const SFields& fields)
    {
        if (!m_observer) return;
        // Headers of one or three words, "Planet" and "Test Particle Set", arrive here, since
        // their field count is not 2.
        if (SectionOf(m_line) != ESection::None) {
            Note(EReadNoteKind::SectionEndedEarly, section,
                 "this header ends the " + std::string(section) +
                     " section and is taken with it, so it starts nothing; put an empty line before it");
            return;
        }
        Note(EReadNoteKind::SectionEndedEarly, section,
             std::to_string(fields.Count) + " fields where a key line has 2 (a value holds no blanks); it ends the " +
                 std::string(section) + " section");
    }

    void NoteUnknownKey(std::string_view section, std::string_view key)
    {
        if (!m_observer) return;
        // Headers of two words, such as "Solar Plane" or "View Controls", look like a key with a
        // value, so they arrive here and the section goes on.
        if (SectionOf(m_line) != ESection::None) {
            Note(EReadNoteKind::UnknownKey, section,
                 "a header inside the " + std::string(section) +
                     " section is read as an unknown key and starts nothing; put an empty line before it");
            return;
        }
        std::string message = "unknown key " + Quoted(key) + " in a " + std::string(section) + " section";
        if (const char* owner = SectionKnowing(key)) message += " (it is " + std::string(owner) + " key)";
        Note(EReadNoteKind::UnknownKey, section, message + "; skipped");
    }

    template <class R>
    void NoteValue(std::string_view section, EValueRead outcome, const R& record, const SKey<R>& key,
                   std::string_view value)
    {
        if (!m_observer || outcome == EValueRead::Ok) return;
        // Taken from the record after the store, so the note shows the value now in force and not
        // the text of the file.
        const std::string stored = FormatKeyValue(record, key.Field);
        if (outcome == EValueRead::Failed)
            Note(EReadNoteKind::BadValue, section,
                 std::string(key.Name) + ": " + Quoted(value) + " is not " + ValueFormName(key.Field) + "; " +
                     stored + " used");
        else
            Note(EReadNoteKind::TrailingText, section,
                 std::string(key.Name) + ": text after the value ignored in " + Quoted(value) + "; read as " + stored);
    }

    // Looks the key up in one settings table and stores the value there.
    template <class R>
    bool StoreSetting(std::string_view section, std::span<const SKey<R>> keys, R& group, const SFields& fields)
    {
        const SKey<R>* key = FindKey(keys, fields.Key);
        if (!key) return false;
        // The store is an argument and so is done before NoteValue runs; NoteValue gets the group
        // by reference and formats the new value.
        NoteValue(section, StoreKeyValue(group, key->Field, fields.Value, m_line), group, *key, fields.Value);
        return true;
    }

    void ReadSettingsSection()
    {
        // A copy, because m_line changes with the first line of the section while the notes still
        // need the header's text.
        const std::string section(m_line);
        CSystemSerializer& t = m_target;
        ReadSection(section, [&](const SFields& fields) {
            // The first table that knows the key takes the value. A key given twice is stored
            // twice, so the later line wins.
            if (StoreSetting(section, SimulationSettingsKeys(), t.m_simulationSettings, fields)) return;
            if (StoreSetting(section, DrawingSettingsKeys(), t.m_drawingSettings, fields)) return;
            if (StoreSetting(section, EnvironmentSettingsKeys(), t.m_environmentSettings, fields)) return;
            if (StoreSetting(section, ViewControlsKeys(), t.m_viewControls, fields)) return;
            if (StoreSetting(section, FunControlsKeys(), t.m_funControls, fields)) return;
            NoteUnknownKey(section, fields.Key);
        });
    }

    // Reads a record section into a fresh record and appends it when the
    // section ends, unless the array is full.
    template <class R, class Array, class OnOther>
    void ReadRecordSection(std::string_view section, std::span<const SKey<R>> keys, Array& array,
                           std::size_t limit, OnOther&& onOther, R& record)
    {
        // Saved now because m_lineNumber moves on through the section, and a note about a dropped
        // record has to point at its header.
        const std::size_t headerLine = m_lineNumber;
        ReadSection(
            section,
            [&](const SFields& fields) {
                const SKey<R>* key = FindKey(keys, fields.Key);
                if (!key) {
                    NoteUnknownKey(section, fields.Key);
                    return;
                }
                NoteValue(section, StoreKeyValue(record, key->Field, fields.Value, m_line), record, *key,
                          fields.Value);
            },
            onOther);
        // The limit is checked after the section has been read, so the lines of a surplus record
        // are consumed and do not reach Run as stray lines. With a limit of 3, the fourth section
        // is read in full and then dropped. If the source throws midway, this point is not reached
        // and the half-read record is not added.
        if (array.GetSize() < limit) {
            array.Add(std::move(record));
            return;
        }
        if (m_observer)
            NoteAt(headerLine, section, EReadNoteKind::RecordDropped, section,
                   "more than " + std::to_string(limit) + " " + std::string(section) +
                       " sections; this one is read and dropped");
    }

    void ReadSolarPlaneSection()
    {
        // Built anew for each section, so keys left out keep the values of a new plane and nothing
        // carries over from the one before.
        CSolarPlane plane;
        ReadRecordSection<CSolarPlane>("Solar Plane", SolarPlaneKeys(), m_target.m_environmentSettings.SolarPlanes,
                                       CSystemSerializer::MaxSolarPlanes, [](const SFields&) { return false; }, plane);
    }

    void ReadTestParticleSetSection()
    {
        CTestParticleSet set;
        ReadRecordSection<CTestParticleSet>("Test Particle Set", TestParticleSetKeys(), m_target.m_testParticleSets,
                                            CSystemSerializer::MaxTestParticleSets,
                                            [](const SFields&) { return false; }, set);
    }

    void ReadPlanetSection()
    {
        CPlanet planet;
        // A line whose first field is "Name" is a name line whatever its
        // number of fields, so that names with blanks are read whole; the
        // name comes from the whole line. "Name" alone gives an empty name
        // and the section reads on.
        auto nameLine = [&](const SFields& fields) {
            // A blank line has an empty Key, so it is not claimed here and still ends the section.
            if (fields.Key != "Name") return false;
            ReadQuotedName(m_line, planet.Name);
            // The note depends on the quote character alone: Name "" gives an empty name on
            // purpose and passes without a note.
            if (m_line.find('"') == std::string_view::npos)
                Note(EReadNoteKind::BadValue, "Planet", "Name: no name in double quotes; the empty name used");
            return true;
        };
        ReadRecordSection<CPlanet>("Planet", PlanetKeys(), m_target.m_planets, CSystemSerializer::MaxPlanets,
                                   nameLine, planet);
    }

    CSystemSerializer& m_target;
    CLineSource& m_source;
    CReadObserver* m_observer;
    std::string m_raw;        // the line as the source gave it
    std::string_view m_line;  // m_raw without its leading tabs
    // Counts every line taken from the source, comments and blank lines included, so notes number
    // lines from 1 as a text editor does.
    std::size_t m_lineNumber = 0;
};

void CSystemSerializer::ReadSystem(CLineSource& source, CReadObserver* observer)
{
    // The reader lives for this one call, so its references to the source and the serializer need
    // not outlast it. An exception from the source leaves the document with what was stored up to
    // then.
    CSystemReader(*this, source, observer).Run();
}
