#include "frontends/qt/application.h"

#include "frontends/qt/desktop.h"

#include <QMessageBox>

#include <exception>

namespace wenlo {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(ApplicationTitle));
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
