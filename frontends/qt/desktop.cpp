#include "frontends/qt/desktop.h"

#include "platform/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QUrl>

#include <cstring>

namespace wenlo {

Services QtServices() {
    Services s;
    s.MessageBeep = [](unsigned type) {
        if (platform::MessageBeep(type) == 0)
            QApplication::beep();
        return 1;
    };
    s.ShellExecuteA = [](void*, const char* operation, const char* file, const char*, const char*,
                         int) -> std::intptr_t {
        if (!file || (operation && std::strcmp(operation, "open") != 0))
            return platform::kShellNoAssociation;
        const QUrl url(QString::fromLocal8Bit(file), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative())
            return platform::kShellFileNotFound;
        return QDesktopServices::openUrl(url) ? platform::kShellStarted : platform::kShellNoAssociation;
    };
    return s;
}

void InstallFallbackFonts() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return;
    // Only the regular face: Wine's bold face renders as thin as the regular one, while the
    // emboldened regular face looks as bold text should.
    const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(regular))
        QFontDatabase::addApplicationFont(regular);
}

} // namespace wenlo
