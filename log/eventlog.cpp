#include "log/eventlog.h"

#include "log/datetime.h"

namespace wenlo {

void LogEvent(const Window& window, const std::string& text) {
    LogView& log = window.log;
    log.Reveal();
    const platform::LocalDateTime stamp = window.services.Now();
    for (int lines = log.LineCount(); lines > LogTrimThreshold;) {
        log.DeleteLines(1, LogTrimCount);
        const int left = log.LineCount();
        if (left >= lines)
            break; // a control that removes nothing must not hold the program here
        lines = left;
    }
    log.AddLine(DateTimeToStr(stamp, window.regional) + ": " + text);
}

void LogLine(LogView& log, const std::string& text) {
    log.AddLine(text);
}

} // namespace wenlo
