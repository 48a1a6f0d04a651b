#pragma once
// The event log: the only two ways to write into it.

#include "core/context.h"
#include "core/views.h"

#include <string>
#include <vector>

namespace wenlo {

/// Lines the log may hold when an entry is added, and the lines each trim removes (from line 1 on).
constexpr int LogTrimThreshold = 70;
constexpr int LogTrimCount = 11;

/// Both write a text as one line: each line break (CR, LF) in it becomes a blank.

/// Shows the log and appends a time-stamped entry: date-time text, ": ", text. Before it, as long as
/// the log holds more than LogTrimThreshold lines, removes the LogTrimCount lines from position 1 on;
/// line 0 always stays. So the entry never finds more than LogTrimThreshold lines, also when the user
/// typed or pasted many.
void LogEvent(const Context& context, const std::string& text);
/// Appends text as one plain line; never trims.
void LogLine(LogView& log, const std::string& text);
/// Appends each text as one plain line, in order, in one step of the control (the lines of LogLine for
/// each text, as one edit); never trims.
void LogLines(LogView& log, std::vector<std::string> texts);

} // namespace wenlo
