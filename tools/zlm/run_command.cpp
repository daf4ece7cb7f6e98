// zlm run FILE [--steps N] [--json] [--report]: takes up a system as the saver does
// (read, largest mass, engine reset, counters zeroed, reference frames
// emptied), runs N engine steps of the file's Timestep, each followed by the
// reference-frame update, and prints the state: a table, or with --json one
// JSON object whose numbers read back to the same doubles (non-finite
// numbers are null).
//
// "history" is the full count of positions recorded for a planet, the kept
// entries plus those the engine dropped (HistoryOffset); "reference_frames"
// likewise counts every transformation recorded since the load.
//
// --report adds the stability report (tools/zlm/run_report.h) after the
// table, or under "report" in the JSON object.
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/reference_frame.h"
#include "engine/simulation_engine.h"
#include "model/system_document.h"
#include "tools/zlm/commands.h"
#include "tools/zlm/json_text.h"
#include "tools/zlm/named_files.h"
#include "tools/zlm/run_report.h"

namespace {

constexpr long long DefaultSteps = 100;

// With an offset of 300 and 200 positions still kept, the result is 500.
std::size_t FullHistory(const CPlanet& planet)
{
    return planet.HistoryOffset + planet.PositionHistory.GetSize();
}

// Serves planets and test particles alike, as both are CPlanet. Of the colour only the ambient
// part is written.
std::string PlanetJson(const CPlanet& planet)
{
    const SRGBA& c = planet.Color.ambient;
    std::string out = "{\"name\":" + JsonQuoted(planet.Name);
    out += ",\"mass\":" + JsonNumber(planet.Mass);
    out += ",\"radius\":" + JsonNumber(planet.Radius);
    out += ",\"position\":" + JsonVector(planet.CurrentPosition());
    out += ",\"velocity\":" + JsonVector(planet.Velocity);
    out += ",\"acceleration\":" + JsonVector(planet.Acceleration);
    // The std::string wrapper is needed: without it two character pointers would be added, which
    // does not compile.
    out += std::string(",\"locked\":") + (planet.Locked ? "true" : "false");
    out += std::string(",\"draw_trail\":") + (planet.DrawTrail ? "true" : "false");
    out += std::string(",\"light_source\":") + (planet.LightSource ? "true" : "false");
    out += ",\"history\":" + std::to_string(FullHistory(planet));
    out += ",\"color\":[" + JsonNumber(c[0]) + "," + JsonNumber(c[1]) + "," + JsonNumber(c[2]) + "," + JsonNumber(c[3]) + "]}";
    return out;
}

// Writes the object piece by piece, so the commas and brackets of each part must fit the next. A
// null report leaves out the "report" key altogether.
void PrintJson(std::ostream& out, const CSystemDocument& document, const CSimulationEngine& engine,
               const CReferenceFrameHelper& frames, const CRunReport* report)
{
    out << "{\n  \"steps\": " << engine.StepCount << ",\n  \"collisions\": " << document.Planets.CollisionCount
        << ",\n  \"planets\": [";
    // The separator starts without a comma and gains one after the first entry, so no comma trails
    // the last. It has to be set back before the next list.
    const char* separator = "\n    ";
    for (const CPlanet& planet : document.Planets) {
        out << separator << PlanetJson(planet);
        separator = ",\n    ";
    }
    // An empty list closes at once as "[]"; otherwise the bracket goes on a line of its own.
    out << (document.Planets.IsEmpty() ? "]" : "\n  ]") << ",\n  \"test_particle_sets\": [";
    separator = "\n    ";
    for (const CTestParticleSet& set : document.TestParticleSets) {
        out << separator << "{\"ranges\": [" << JsonVector(set.XRange) << "," << JsonVector(set.YRange) << ","
            << JsonVector(set.ZRange) << "], \"particles\": [";
        const char* inner = "";
        for (const CPlanet& particle : set) {
            out << inner << PlanetJson(particle);
            inner = ",";
        }
        out << "]}";
        separator = ",\n    ";
    }
    out << (document.TestParticleSets.IsEmpty() ? "]" : "\n  ]");
    out << ",\n  \"reference_frames\": " << frames.GetRecordedCount() << ",\n  \"latest_frame\": ";
    // GetLast is asked for only when a frame exists. After a run of 0 steps none has been recorded
    // since the clear, and the value is null.
    if (frames.IsEmpty()) {
        out << "null";
    } else {
        const STransformation& t = frames.GetLast();
        out << "{\"translation\": " << JsonVector(t.Translation) << ", \"axis\": " << JsonVector(t.Axis)
            << ", \"angle\": " << JsonNumber(t.Angle) << "}";
    }
    if (report) {
        out << ",\n  \"report\": ";
        report->PrintJson(out);
    }
    out << "\n}\n";
}

// Three fields of 12 and two spaces make 38 characters, the width of the position and velocity
// columns in PrintTable. A longer number, such as -1.23457e+100, widens its row instead of being
// cut.
std::string Triple(const CVector3D& v)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%12.6g %12.6g %12.6g", v.x, v.y, v.z);
    return buffer;
}

void PrintTable(std::ostream& out, const CSystemDocument& document, const CSimulationEngine& engine,
                const CReferenceFrameHelper& frames)
{
    out << "steps " << engine.StepCount << ", collisions " << document.Planets.CollisionCount << ", planets "
        << document.Planets.GetSize() << ", reference frames " << frames.GetRecordedCount() << "\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-4s %-20s %12s %10s  %-38s  %-38s  %s\n", "#", "name", "mass", "radius",
                  "position", "velocity", "history");
    out << line;
    std::size_t index = 0;
    for (const CPlanet& planet : document.Planets) {
        // Cut to the column's 20 bytes, so a long name cannot push the numbers aside or fill the
        // line buffer.
        std::string name = planet.Name.substr(0, 20);
        // The strings returned by Triple are temporaries; they live until the end of this whole
        // call, so their c_str() pointers hold while snprintf reads them.
        std::snprintf(line, sizeof line, "%-4zu %-20s %12.6g %10.4g  %s  %s  %zu%s%s\n", index++, name.c_str(),
                      planet.Mass, planet.Radius, Triple(planet.CurrentPosition()).c_str(),
                      Triple(planet.Velocity).c_str(), FullHistory(planet), planet.Locked ? " locked" : "",
                      planet.LightSource ? " light" : "");
        out << line;
    }
    std::size_t setIndex = 0;
    for (const CTestParticleSet& set : document.TestParticleSets)
        out << "test particle set " << setIndex++ << ": " << set.GetSize() << " particles\n";
    if (!frames.IsEmpty()) {
        const STransformation& t = frames.GetLast();
        out << "latest frame: translation " << Triple(t.Translation) << ", axis " << Triple(t.Axis) << ", angle "
            << t.Angle << "\n";
    }
}

}  // namespace

// Parses the arguments, reads the file, takes the system up, steps it and prints only at the end,
// so a usage or read error leaves standard output empty. The report, when wanted, is fed in a
// fixed order: Start before the first step, Observe after each one, Finish before printing.
int RunSimulation(const CArguments& args)
{
    std::string input;
    long long steps = DefaultSteps;
    bool json = false;
    bool wantReport = false;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--report") {
            wantReport = true;
        } else if (options && arg == "--steps") {
            if (i + 1 == args.size()) return UsageError("run", "--steps needs a number");
            const std::string& value = args[++i];
            // from_chars stops at the first character that does not fit, so the end pointer is
            // checked too: "12x" and "1e3" stop early and are refused. A leading plus sign or
            // space is refused as well, and a number too large for long long comes back as an
            // error code.
            const auto result = std::from_chars(value.data(), value.data() + value.size(), steps);
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || steps < 0)
                return UsageError("run", "--steps needs a whole number of 0 or more, not \"" + value + "\"");
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("run", "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return UsageError("run", "one file at a time");
        }
    }
    // An empty argument leaves input empty and so ends here too.
    if (input.empty()) return UsageError("run", "no file given");

    CSystemDocument document;
    CSystemSerializer serializer(document);
    // The engine is built on the document's own settings and arrays while they are still empty;
    // the read fills them afterwards, and TakeUpSystem must follow the read so that the engine
    // starts from the loaded system.
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CReferenceFrameHelper frames;
    std::string error;
    if (!ReadNamedSystemFile(serializer, input, error)) {
        std::cerr << "zlm run: " << error << '\n';
        return ExitFailure;
    }
    engine.TakeUpSystem();
    frames.Clear();

    CRunReport report;
    // Taken after TakeUpSystem and before the first step, so the start values describe step 0. The
    // collision count passed in is the base that later counts are compared with.
    if (wantReport) report.Start(document.Planets, document.SimulationSettings, document.Planets.CollisionCount);
    // The loop counts from 0 but the report from 1: the state after the first Step is observed as
    // step 1. With --steps 0 the loop is skipped, start and end are measured on the same state,
    // and every drift that can be measured is 0.
    for (long long i = 0; i < steps; ++i) {
        engine.Step(document.SimulationSettings.Timestep);
        // Must come after Step, as it works from the planets' new positions.
        frames.UpdateFromPlanets(document.Planets, document.DrawingSettings.EffectiveScale, false,
                                 KeptHistoryLength(document.DrawingSettings.TrailLength));
        if (wantReport) report.Observe(document.Planets, i + 1, document.Planets.CollisionCount);
    }
    if (wantReport) report.Finish(document.Planets, document.SimulationSettings, steps);

    if (json) {
        PrintJson(std::cout, document, engine, frames, wantReport ? &report : nullptr);
    } else {
        PrintTable(std::cout, document, engine, frames);
        if (wantReport) report.PrintText(std::cout);
    }
    // Output may sit in the buffer until now, so a write error is certain to show only after the
    // flush. Without this check a cut table or JSON object would still end with ExitOk.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "zlm run: cannot write to standard output\n";
        return ExitFailure;
    }
    return ExitOk;
}
