// libFuzzer target for the system file reader. Any bytes must read without a
// crash, within the record bounds, and leave a document whose written form is
// stable: writing, reading back and writing again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/system_serializer.h"
#include "model/system_document.h"

namespace {

class CCountingObserver : public CReadObserver {
public:
    std::size_t Notes = 0;
    std::size_t LastLine = 0;
    void OnReadNote(const SReadNote& note) override
    {
        ++Notes;
        if (note.Message.empty() || note.LineNumber == 0) __builtin_trap();
        LastLine = note.LineNumber;
    }
};

std::string Written(CSystemDocument& document)
{
    std::ostringstream out;
    CSystemSerializer(document).WriteSystem(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CStringLineSource source(std::string(reinterpret_cast<const char*>(data), size));
    CCountingObserver observer;
    serializer.ReadSystem(source, &observer);

    if (document.EnvironmentSettings.SolarPlanes.IsEmpty()) __builtin_trap();
    if (document.Planets.GetSize() > CSystemSerializer::MaxPlanets) __builtin_trap();
    if (observer.LastLine > source.LinesRead()) __builtin_trap();

    const std::string first = Written(document);
    CSystemDocument again;
    CStringLineSource written(first);
    CCountingObserver quiet;
    CSystemSerializer(again).ReadSystem(written, &quiet);
    if (quiet.Notes != 0) __builtin_trap();  // the writer's output reads cleanly
    if (Written(again) != first) __builtin_trap();
    return 0;
}
