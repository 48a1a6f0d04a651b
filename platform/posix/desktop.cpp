#include "platform/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QUrl>

#include <canberra.h>

#include <chrono>
#include <thread>

namespace wenlo::platform {

namespace {

// One sound context for the life of the program, made on the first beep.
ca_context* soundContext() {
    static ca_context* context = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Wenlo", CA_PROP_APPLICATION_ID, "org.wenlo.Wenlo",
                                nullptr);
        return c;
    }();
    return context;
}

} // namespace

int MessageBeep(unsigned) {
    // Most Linux desktops keep the X bell silent; the event sound is what users hear.
    if (ca_context* c = soundContext()) {
        if (ca_context_play(c, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "IP address changed", nullptr) ==
            CA_SUCCESS)
            return 1;
    }
    QApplication::beep();
    return 1;
}

void Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::intptr_t ShellExecuteA(void*, const char* operation, const char* file, const char*, const char*, int) {
    constexpr std::intptr_t errorFileNotFound = 2;
    constexpr std::intptr_t errorNoAssociation = 31;
    if (!file || (operation && QByteArray(operation) != "open"))
        return errorNoAssociation;
    const QUrl url(QString::fromLocal8Bit(file), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return errorFileNotFound;
    return QDesktopServices::openUrl(url) ? 42 : errorNoAssociation;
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

} // namespace wenlo::platform
