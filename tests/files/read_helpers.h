// Helpers of the system file tests: read a text into a document, keep notes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "files/system_serializer.h"
#include "model/system_document.h"

// Owns copies of its strings, so a test can look at the note after the read is over.
struct SKeptNote {
    std::size_t LineNumber;
    EReadNoteKind Kind;
    std::string Line;
    std::string Message;
};

// Keeps notes in the order they are reported, so Notes[0] is the first one raised by the read.
class CNoteKeeper : public CReadObserver {
public:
    std::vector<SKeptNote> Notes;
    void OnReadNote(const SReadNote& note) override
    {
        Notes.push_back({note.LineNumber, note.Kind, std::string(note.Line), note.Message});
    }
};

// Builds a new serializer for each call, so only the document can carry anything from one read to
// the next.
inline void ReadText(CSystemDocument& document, const std::string& text, CReadObserver* observer = nullptr)
{
    CSystemSerializer serializer(document);
    CStringLineSource source(text);
    serializer.ReadSystem(source, observer);
}

inline std::string WriteText(CSystemDocument& document)
{
    CSystemSerializer serializer(document);
    std::ostringstream out;
    serializer.WriteSystem(out);
    return out.str();
}
