// Why the saver could not draw, in a small text file of the local
// application-data folder.
#include "platform/win32/drawing_problem_win32.h"

#include <windows.h>

#include <cstdio>

#include "saver/services/file_system.h"

namespace {

// Larger files are not read: this is a line or two.
constexpr std::size_t MaxProblemBytes = 4096;

std::string ProblemFolder() { return CacheBaseFolder() + PathSeparator + "Zelmora"; }

std::string ProblemFile() { return ProblemFolder() + PathSeparator + "drawing-problem.txt"; }

}  // namespace

void RecordDrawingProblem(const std::string& why)
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // The zero-padded format gives 16 characters for a four-digit year, so 64 bytes hold it with
    // its end mark.
    char when[64] = "";
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute);
    std::string text = "On " + std::string(when) + " Zelmora could not draw on this display: " + why +
                       ".\r\nIt needs OpenGL with a double-buffered RGBA pixel format that draws to a window; "
                       "installing the graphics driver of the display adapter usually provides one.\r\n";
    // Cut to the limit LastDrawingProblem reads with: a longer file would not be read back at all,
    // while a cut one loses only its tail.
    if (text.size() > MaxProblemBytes) text.resize(MaxProblemBytes);
    // The folder comes first, since the file is written inside it.
    CreateFolder(ProblemFolder());
    WriteFileAtomically(ProblemFile(), text);
}

std::optional<std::string> LastDrawingProblem()
{
    std::string text;
    // The order counts: text is looked at only once the read has succeeded. A missing, unreadable
    // or empty file all mean nothing was kept.
    if (!FileExists(ProblemFile()) || !ReadWholeFile(ProblemFile(), text, MaxProblemBytes) || text.empty())
        return std::nullopt;
    return text;
}

void ClearDrawingProblem()
{
    // With nothing recorded, the usual case, there is nothing to remove.
    if (FileExists(ProblemFile())) RemoveFile(ProblemFile());
}
