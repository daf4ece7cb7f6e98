// Why the saver could not draw the last time it ran, kept where it can be
// read later: the file "drawing-problem.txt" in the archive cache's folder
// under the local application-data folder (%LOCALAPPDATA%\Zelmora\). The
// saver never shows a message while it runs (nobody may be there to answer);
// the configure dialog shows what the file says.
#pragma once

#include <optional>
#include <string>

// Keeps why (UTF-8) with the local date and time.
void RecordDrawingProblem(const std::string& why);

// The text kept, or nothing when the saver drew last time.
std::optional<std::string> LastDrawingProblem();

// The saver draws again: nothing is kept.
void ClearDrawingProblem();
