// The system file reader and writer.
//
// ReadSystem resets the document parts it references and fills them from a
// line source; it never fails on the content of a file: unrecognised lines and
// keys are skipped, malformed values fall back to fixed values, and whatever a
// file leaves out keeps its default. An optional observer hears about every
// line that was skipped, ended a section early or held a value that did not
// read cleanly (zlm check uses it; the saver does not).
//
// WriteSystem writes every setting, solar plane, planet and test particle set
// in the file format, lines ending in CR LF, byte for byte the same on every
// platform.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "files/line_source.h"
#include "model/planet_array.h"
#include "model/settings.h"

class CSystemDocument;

enum class EReadNoteKind {
    SkippedLine,        // outside a section and not a section header
    UnknownKey,         // a key line the section does not know; skipped
    SectionEndedEarly,  // a line other than an empty one ended the section
    BadValue,           // the value did not read; the fallback was stored
    TrailingText,       // a value was read and text after it ignored
    RecordDropped,      // a section beyond the record limit; read, not kept
};

struct SReadNote {
    std::size_t LineNumber = 0;   // 1 for the first line of the source
    EReadNoteKind Kind = EReadNoteKind::SkippedLine;
    std::string_view Section;     // the section the line was read in; empty outside
    std::string_view Line;        // the line, leading tabs removed
    std::string Message;          // what happened, for people who write files
};

class CReadObserver {
public:
    virtual ~CReadObserver() = default;
    virtual void OnReadNote(const SReadNote& note) = 0;
};

class CSystemSerializer {
public:
    // Records kept per kind: sections beyond these are read and dropped, so
    // that a hostile file cannot make the document grow without bound. Sane
    // systems have a few dozen planets and a handful of planes.
    static constexpr std::size_t MaxPlanets = 100000;
    static constexpr std::size_t MaxSolarPlanes = 10000;
    static constexpr std::size_t MaxTestParticleSets = 100000;

    CSystemSerializer(CPlanetArray& planets, CTestParticleSetArray& testParticleSets,
                      SSimulationSettings& simulationSettings, SDrawingSettings& drawingSettings,
                      SEnvironmentSettings& environmentSettings, SViewControls& viewControls,
                      SFunControls& funControls);
    // Wired to the members of a document.
    explicit CSystemSerializer(CSystemDocument& document);

    // Resets the document parts and reads the source to its end. Exceptions
    // of the source pass through; the section in progress is then dropped
    // and no default solar planes are added.
    void ReadSystem(CLineSource& source, CReadObserver* observer = nullptr);

    // Writes the whole document. Failures of the sink are the caller's to
    // check (the stream's state).
    void WriteSystem(std::ostream& sink) const;

private:
    CPlanetArray& m_planets;
    CTestParticleSetArray& m_testParticleSets;
    SSimulationSettings& m_simulationSettings;
    SDrawingSettings& m_drawingSettings;
    SEnvironmentSettings& m_environmentSettings;
    SViewControls& m_viewControls;
    SFunControls& m_funControls;

    friend class CSystemReader;
};
