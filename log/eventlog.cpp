#include "log/eventlog.h"

#include "log/datetime.h"

#include <algorithm>

namespace wenlo {

namespace {

/// A text as one line of the log: each line break (CR, LF) becomes a blank.
std::string OneLogLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

void LogEvent(const Context& context, const std::string& text) {
    LogView& log = context.log;
    log.Reveal();
    const platform::LocalDateTime stamp = context.services.now();
    // LogTrimCount lines at a time from line 1 until at most LogTrimThreshold are left, taken in one deletion.
    if (const int lines = log.LineCount(); lines > LogTrimThreshold) {
        const int trims = (lines - LogTrimThreshold + LogTrimCount - 1) / LogTrimCount;
        log.DeleteLines(1, trims * LogTrimCount);
    }
    log.AddLine(OneLogLine(DateTimeToStr(stamp, context.regional) + ": " + text));
}

void LogLine(LogView& log, const std::string& text) {
    log.AddLine(OneLogLine(text));
}

void LogLines(LogView& log, std::vector<std::string> texts) {
    if (texts.empty())
        return;
    for (std::string& text : texts)
        text = OneLogLine(std::move(text));
    log.AddLines(texts);
}

} // namespace wenlo
