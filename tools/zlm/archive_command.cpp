// zlm archive SYSTEMS_DIR OUT_DIR [--from DATE] [--days N]: lays out the
// systems of a folder as a daily archive ("System of the Day") that any
// static web server can serve: OUT_DIR/SOD_archive/MM-DD-YYYY.zlm.
//
// The names are exactly those the saver asks for when it runs on DATE
// (default today, local time): the archive file of SystemIndex 1, 2, ... N,
// which walks back one day at a time inside the archive's window of
// 2005-2007 by the saver's own mapping (saver/system_source.h). A name that
// comes round again is already there; the name that sends the saver back to
// SystemIndex 1 ends the walk. The folder's systems (in the order the saver's
// playlist takes them) are given to the names in turn, repeated from the
// first after the last, each written as the saver's writer writes its cache.
// A system larger than the saver will download is refused.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/line_source.h"
#include "files/system_file.h"
#include "model/system_document.h"
#include "saver/services/clock.h"
#include "saver/services/file_system.h"
#include "saver/system_source.h"
#include "tools/zlm/commands.h"
#include "tools/zlm/web_player_file.h"

namespace {

// The default is the saver's whole walk from DATE, until it goes back to
// SystemIndex 1: every name it can ask for from that day on (at most the 789
// days of the archive's window). The walk is at most about a century long:
// beyond that the saver's mapping has no names left.
constexpr long long MaxDays = 36600;
constexpr long long DefaultDays = MaxDays;
// A system file read for the archive (a sane one is a few kilobytes).
constexpr std::size_t MaxSystemBytes = 64u << 20;

bool ParseDate(const std::string& text, SCalendarTime& date)
{
    // YYYY-MM-DD, each part all digits.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto part = [&text](std::size_t at, std::size_t length, int& value) {
        const auto result = std::from_chars(text.data() + at, text.data() + at + length, value);
        return result.ec == std::errc() && result.ptr == text.data() + at + length;
    };
    if (!part(0, 4, date.Year) || !part(5, 2, date.Month) || !part(8, 2, date.Day)) return false;
    if (date.Year < 1970 || date.Month < 1 || date.Month > 12 || date.Day < 1 || date.Day > 31) return false;
    // The calendar must agree (no 31 April): format the day back and compare.
    std::int64_t noon = 0;
    date.Hour = 12;
    std::string back;
    char expected[48];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return LocalTimeToSeconds(date, noon) && FormatLocalTime(noon, "%Y-%m-%d", back) && back == expected;
}

struct SSystem {
    std::string Path;
    std::string Text;  // as the writer writes it
};

}  // namespace

int RunArchive(const CArguments& args)
{
    std::vector<std::string> folders;
    std::string from;
    long long days = DefaultDays;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--from") {
            if (i + 1 == args.size()) return UsageError("archive", "--from needs a date YYYY-MM-DD");
            from = args[++i];
        } else if (options && arg == "--days") {
            if (i + 1 == args.size()) return UsageError("archive", "--days needs a number");
            const std::string& value = args[++i];
            const auto result = std::from_chars(value.data(), value.data() + value.size(), days);
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || days < 1 || days > MaxDays)
                return UsageError("archive", "--days needs a whole number from 1 to " + std::to_string(MaxDays) +
                                                 ", not \"" + value + "\"");
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("archive", "unknown option " + arg);
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() != 2) return UsageError("archive", "needs SYSTEMS_DIR and OUT_DIR");
    const std::string& systemsFolder = folders[0];
    const std::string archiveFolder = folders[1] + "/SOD_archive";

    SCalendarTime date;
    std::int64_t now = CurrentTime();
    if (!from.empty()) {
        if (!ParseDate(from, date) || !LocalTimeToSeconds(date, now))
            return UsageError("archive", "--from needs a date YYYY-MM-DD from 1970 on, not \"" + from + "\"");
    }

    if (!FolderExists(systemsFolder)) {
        std::cerr << "zlm archive: " << systemsFolder << " is not a folder\n";
        return ExitFailure;
    }
    // The systems, read and written back once each, before anything is written.
    std::vector<SSystem> systems;
    for (const std::string& path : FindFiles(systemsFolder + "/" + PlaylistPattern)) {
        CSystemDocument document;
        CSystemSerializer serializer(document);
        std::string error;
        std::string bytes;
        if (!ReadWholeFile(path, bytes, MaxSystemBytes)) {
            std::cerr << "zlm archive: cannot read " << path << '\n';
            return ExitFailure;
        }
        struct SCounter : CReadObserver {
            std::size_t Count = 0;
            void OnReadNote(const SReadNote&) override { ++Count; }
        } notes;
        CStringLineSource source(std::move(bytes));
        serializer.ReadSystem(source, &notes);
        if (notes.Count > 0)
            std::cerr << "zlm archive: " << path << ": " << notes.Count
                      << (notes.Count == 1 ? " line" : " lines") << " not read as written (zlm check shows them)\n";
        std::ostringstream text;
        serializer.WriteSystem(text);
        // The saver refuses to download more than this.
        if (text.str().size() > g_ArchiveHttpOptions.MaxBodyBytes) {
            std::cerr << "zlm archive: " << path << " takes " << text.str().size()
                      << " bytes as the saver writes it; the saver downloads at most "
                      << g_ArchiveHttpOptions.MaxBodyBytes << '\n';
            return ExitFailure;
        }
        systems.push_back({path, text.str()});
    }
    if (systems.empty()) {
        std::cerr << "zlm archive: no " << PlaylistPattern << " files in " << systemsFolder << '\n';
        return ExitFailure;
    }
    if (!CreateFolder(archiveFolder)) {
        std::cerr << "zlm archive: cannot create " << archiveFolder << '\n';
        return ExitFailure;
    }

    // The names the saver asks for on that day, as its own clock would give them.
    SetClockOverride(now);
    std::set<std::string> written;
    std::string first, last;
    std::size_t next = 0;
    for (long long index = 1; index <= days; ++index) {
        const std::string name = ArchiveFileName(static_cast<std::int32_t>(index));
        // The saver goes back to SystemIndex 1 there, and has no name before 1970.
        if (name.empty() || name == FirstArchiveFile) break;
        if (!written.insert(name).second) continue;
        const SSystem& system = systems[next++ % systems.size()];
        const std::string path = archiveFolder + "/" + name;
        if (!WriteFileAtomically(path, system.Text)) {
            ClearClockOverride();
            std::cerr << "zlm archive: cannot write " << path << '\n';
            return ExitFailure;
        }
        if (first.empty()) first = name;
        last = name;
    }
    ClearClockOverride();

    if (written.empty()) {
        std::cerr << "zlm archive: the saver asks for no archive file on that day\n";
        return ExitFailure;
    }
    std::cout << "wrote " << written.size() << (written.size() == 1 ? " file" : " files") << " to " << archiveFolder
              << ", " << systems.size() << (systems.size() == 1 ? " system" : " systems") << " in turn: " << first
              << " (SystemIndex 1) back to " << last << '\n';

    // The archive's page: the web player without a system, which plays the
    // day's system from the folder beside it. Without a web build the
    // archive is whole all the same.
    std::string page, error;
    const std::string index = folders[1] + "/index.html";
    if (!ReadWebPlayer(page, error)) {
        std::cout << "no " << index << ": " << error << '\n';
        return ExitOk;
    }
    page.replace(page.find(WebPlayerSystemPlace), std::string(WebPlayerSystemPlace).size(), "");
    if (!WriteFileAtomically(index, page)) {
        std::cerr << "zlm archive: cannot write " << index << '\n';
        return ExitFailure;
    }
    std::cout << "wrote " << index << ", which plays the system of the day\n";
    return ExitOk;
}
