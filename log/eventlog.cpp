#include "log/eventlog.h"

#include "log/datetime.h"

namespace wenlo {

void LogEvent(const Window& window, const std::string& text) {
    LogView& log = window.log;
    log.Reveal();
    const platform::LocalDateTime stamp = window.services.Now();
    // LogTrimCount lines at a time from line 1 until at most LogTrimThreshold are left, taken in one deletion.
    if (const int lines = log.LineCount(); lines > LogTrimThreshold) {
        const int trims = (lines - LogTrimThreshold + LogTrimCount - 1) / LogTrimCount;
        log.DeleteLines(1, trims * LogTrimCount);
    }
    log.AddLine(DateTimeToStr(stamp, window.regional) + ": " + text);
}

void LogLine(LogView& log, const std::string& text) {
    log.AddLine(text);
}

} // namespace wenlo
