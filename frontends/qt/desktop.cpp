#include "frontends/qt/desktop.h"

#include "platform/desktop.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace wenlo {

void OpenWithOpener(const QString& opener, const QString& address, QObject* context,
                    std::function<void(std::intptr_t result)> outcome) {
    if (!context)
        context = QCoreApplication::instance();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        outcome(platform::ShellFileNotFound);
        return;
    }
    // No parent: a window closed while the opener runs neither waits for it nor stops it. The process
    // object goes when the opener ended or failed to start.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, context, [outcome](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            outcome(platform::ShellFileNotFound);
    });
    QObject::connect(process, &QProcess::finished, context, [outcome](int code, QProcess::ExitStatus status) {
        outcome(status == QProcess::NormalExit && code == 0 ? platform::ShellStarted : platform::ShellNoAssociation);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
}

Services QtServices(QString opener) {
    Services s;
    s.MessageBeep = [](unsigned type) {
        if (platform::MessageBeep(type) == 0)
            QApplication::beep();
        return 1;
    };
    s.openAddress = [opener](void* owner, const char* address, std::function<void(std::intptr_t)> outcome) {
        // The verdict goes to the window that pressed the link, and nowhere once it is gone.
        QObject* window = owner ? QWidget::find(reinterpret_cast<WId>(owner)) : nullptr;
        OpenWithOpener(opener, QString::fromLocal8Bit(address ? address : ""), window, std::move(outcome));
    };
    return s;
}

void InstallFallbackFonts() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return;
    // Only the regular face: Wine's bold face is bold only in its bitmaps (9 to 16 pixels per em, which Qt's
    // smoothed text does not use); its outlines are the regular face's, stem for stem, so that Qt would
    // draw bold as thin as regular. The regular face, emboldened by Qt, looks bold; above a scale factor of 1
    // less so, as Qt 6.4 emboldens by the font's size before the scale.
    const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(regular))
        QFontDatabase::addApplicationFont(regular);
}

} // namespace wenlo
