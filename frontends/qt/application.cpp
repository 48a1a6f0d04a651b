#include "frontends/qt/application.h"

#include "frontends/qt/desktop.h"

#include <QMessageBox>

#include <exception>

namespace wenlo {

std::string ErrorMessageText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The X11 window class is the application's name; the Wayland app id is the desktop file's name.
    setApplicationName(QString::fromLatin1(ApplicationId));
    setDesktopFileName(QString::fromLatin1(ApplicationId));
    setQuitOnLastWindowClosed(true);
    InstallFallbackFonts();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
    }
    return false;
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const std::exception& e) {
        showError(e.what());
    } catch (...) {
        showError({});
    }
}

void TApplication::showError(const std::string& message) {
    const std::string text = ErrorMessageText(message);
    if (sink_) {
        sink_(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), QString::fromLocal8Bit(text),
                    QMessageBox::Ok, activeWindow());
    box.exec();
}

} // namespace wenlo
