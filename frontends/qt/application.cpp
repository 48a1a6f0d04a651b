#include "frontends/qt/application.h"

#include "frontends/qt/desktop.h"

#include <QMessageBox>

namespace wenlo {

namespace {

// The command line Qt keeps for the whole life of the application object: the program's name alone.
struct ProgramNameOnly {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
};

ProgramNameOnly& programNameOnly(int argc, char** argv) {
    static char fallbackName[] = "wenlo";
    static ProgramNameOnly line;
    line.argc = 1;
    line.argv[0] = argc > 0 && argv && argv[0] ? argv[0] : fallbackName;
    return line;
}

} // namespace

TApplication::TApplication(int argc, char** argv)
    : QApplication(programNameOnly(argc, argv).argc, programNameOnly(argc, argv).argv) {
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
    const std::string text = HandledErrorText();
    if (sink_) {
        sink_(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), QString::fromLocal8Bit(text),
                    QMessageBox::Ok, activeWindow());
    box.exec();
}

} // namespace wenlo
