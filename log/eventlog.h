#pragma once
// The event log in the main window: the only two ways to write into it.

#include <string>

namespace wenlo {

/// Lines the log may hold before an entry trims it, and the lines a trim removes (from line 1 on).
constexpr int LogTrimThreshold = 70;
constexpr int LogTrimCount = 11;

/// Appends a time-stamped entry: date-time text, ": ", text. When the log holds more than 70 lines it
/// first removes the eleven lines at positions 1 to 11 (line 0 always stays).
void LogEvent(const std::string& text);
/// Appends text as one plain line; never trims.
void LogLine(const std::string& text);

} // namespace wenlo
