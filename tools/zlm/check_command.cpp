// zlm check FILE...: what the reader makes of each system file, and every
// line that it skips, that ends a section early or whose value does not read
// cleanly, with its line number and why. Exits 0 only when every line of
// every file was read as written, so scripts can use it as a linter.
#include "tools/zlm/check_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "files/line_source.h"
#include "files/system_keys.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "saver/services/file_system.h"
#include "tools/zlm/commands.h"

namespace {

constexpr std::size_t ShownLineLength = 100;
constexpr std::size_t ListedPlanets = 100;

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    // The lead byte alone decides the length. 80 to BF are continuation bytes, C0 and C1 could
    // only start overlong forms, and nothing above F4 occurs in UTF-8, so all of these return 0.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return 0;
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // within bounds.
    if (i + n > text.size()) return 0;
    // Continuation bytes have the form 10xxxxxx: for C5 81, 81 & C0 is 80, so the length is 2.
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

// The line as people can read it: tabs as \t, other control characters and
// bytes that are not UTF-8 as \xNN, cut after ShownLineLength characters.
std::string Shown(std::string_view line)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    std::size_t shown = 0;
    while (i < line.size() && shown < ShownLineLength) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Counts once per pass, so an escape or a multi-byte character is one character towards
        // the limit, and the result can be longer than 100 bytes.
        ++shown;
        if (c == '\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else if (c == '\\') {
            // Backslashes are doubled so that a \x1B or \t typed in the line differs from an
            // escape made here.
            out += "\\\\";
        } else if (const std::size_t n = c >= 0x80 ? Utf8Length(line, i) : 0) {
            out.append(line.substr(i, n));
            // The whole sequence is consumed at once; continue skips the single step at the end of
            // the loop.
            i += n;
            continue;
        } else {
            out += "\\x";
            // High half first, then low: byte 1B gives digits 1 and B.
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
        ++i;
    }
    // Bytes are left over only when the character limit ended the loop.
    if (i < line.size()) out += "...";
    return out;
}

// Prints each note as the reader reports it, so the notes come before the summary in the report.
// Count decides the verdict at the end. The stream is held by reference and must outlive the
// printer.
class CNotePrinter : public CReadObserver {
public:
    explicit CNotePrinter(std::ostream& out) : m_out(out) {}
    std::size_t Count = 0;
    void OnReadNote(const SReadNote& note) override
    {
        ++Count;
        m_out << "  line " << note.LineNumber << ": " << note.Message << "\n      | " << Shown(note.Line) << '\n';
    }

private:
    std::ostream& m_out;
};

// Appends one line for each key whose value differs from that of a default-constructed group, and
// adds to count. Both outputs accumulate, so one pair serves several groups in a row.
template <class R>
void ListChangedSettings(const R& group, std::span<const SKey<R>> keys, std::string& out, std::size_t& count)
{
    const R defaults;
    for (const SKey<R>& key : keys) {
        if (SameKeyValue(group, defaults, key.Field)) continue;
        out += "    " + std::string(key.Name) + ' ' + FormatKeyValue(group, key.Field) + '\n';
        ++count;
    }
}

std::string Plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

void PrintSummary(std::ostream& out, const CSystemDocument& d)
{
    const std::size_t planes = d.EnvironmentSettings.SolarPlanes.GetSize();
    // The default planes are built afresh and compared in order; the same planes in another order
    // do not count as the defaults.
    SEnvironmentSettings defaults;
    defaults.AddDefaultSolarPlanes();
    // Sizes are compared first, so the loop below never indexes past the shorter list, and it
    // stops at the first difference.
    bool defaultPlanes = planes == defaults.SolarPlanes.GetSize();
    for (std::size_t i = 0; defaultPlanes && i < planes; ++i)
        defaultPlanes = d.EnvironmentSettings.SolarPlanes[i] == defaults.SolarPlanes[i];
    out << "  read " << Plural(d.Planets.GetSize(), "planet", "planets") << ", "
              << Plural(planes, "solar plane", "solar planes") << (defaultPlanes ? " (the defaults)" : "")
              << ", " << Plural(d.TestParticleSets.GetSize(), "test particle set", "test particle sets") << '\n';
    std::size_t index = 0;
    for (const CPlanet& p : d.Planets) {
        // With 250 planets, the pass for number 101 prints "and 150 more planets" and stops.
        if (++index > ListedPlanets) {
            out << "    and " << d.Planets.GetSize() - ListedPlanets << " more planets\n";
            break;
        }
        out << "    planet " << index << " \"" << Shown(p.Name) << "\": mass " << FormatReal(p.Mass) << ", radius "
                  << FormatReal(p.Radius) << ", position " << FormatVector(p.CurrentPosition()) << ", velocity "
                  << FormatVector(p.Velocity) << '\n';
    }
    std::string changed;
    std::size_t count = 0;
    ListChangedSettings(d.SimulationSettings, SimulationSettingsKeys(), changed, count);
    ListChangedSettings(d.DrawingSettings, DrawingSettingsKeys(), changed, count);
    ListChangedSettings(d.EnvironmentSettings, EnvironmentSettingsKeys(), changed, count);
    ListChangedSettings(d.ViewControls, ViewControlsKeys(), changed, count);
    ListChangedSettings(d.FunControls, FunControlsKeys(), changed, count);
    if (count == 0) out << "  every setting at its default\n";
    else out << "  settings that differ from their defaults:\n" << changed;
}

}  // namespace

bool WriteCheckReport(const std::string& path, std::ostream& out, std::string& error)
{
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CNotePrinter printer(out);
    out << path << '\n';
    error.clear();
    // Cleared so that an error from an earlier call is not reported as the reason; if the open
    // fails without setting errno, a fixed text is used.
    errno = 0;
    CFileLineSource source(OpenFileForReading(path));
    if (!source.IsOpen()) {
        error = "cannot open " + path + ": " + (errno ? std::strerror(errno) : "cannot open");
    } else {
        // Notes printed before a read failure stay in the report; the failure is added below them
        // and no summary follows.
        try {
            serializer.ReadSystem(source, &printer);
        } catch (const std::runtime_error& failure) {
            error = "cannot read " + path + ": " + failure.what();
        }
    }
    if (!error.empty()) {
        out << "  " << error << '\n';
        return false;
    }
    PrintSummary(out, document);
    if (printer.Count == 0) out << "  every line read cleanly\n";
    else out << "  " << Plural(printer.Count, "line", "lines") << " not read as written (see above)\n";
    // False with an empty error means that the file was read but gave notes. RunCheck relies on
    // this to tell the two failures apart.
    return printer.Count == 0;
}

int RunCheck(const CArguments& args)
{
    CArguments files;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("check", "unknown option " + arg);
        } else {
            // After "--" names that start with a dash are files too, and a lone "-" is taken as a
            // file name even before it.
            files.push_back(arg);
        }
    }
    if (files.empty()) return UsageError("check", "no file given");

    int status = ExitOk;
    for (const std::string& path : files) {
        std::string error;
        // Only a file that could not be read is repeated on standard error, as bad lines are
        // already in the report. One failure sets the exit status for the whole run, but the
        // remaining files are still checked.
        if (!WriteCheckReport(path, std::cout, error)) {
            if (!error.empty()) std::cerr << "zlm check: " << error << '\n';
            status = ExitFailure;
        }
    }
    return status;
}
