#include "log/eventlog.h"

#include "app/wenlo1.h"
#include "log/datetime.h"

namespace wenlo {

void LogEvent(const std::string& text) {
    TMemo* memo = Form3->Memo1;
    memo->setEnabled(true);
    memo->setVisible(true);
    const platform::LocalDateTime stamp = Form3->services().Now();
    if (memo->LineCount() > LogTrimThreshold)
        memo->DeleteLines(1, LogTrimCount);
    memo->AddLine(QString::fromLocal8Bit(DateTimeToStr(stamp, Form3->regionalSettings()) + ": " + text));
}

void LogLine(const std::string& text) {
    Form3->Memo1->AddLine(QString::fromLocal8Bit(text));
}

} // namespace wenlo
