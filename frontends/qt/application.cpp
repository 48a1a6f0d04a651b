#include "frontends/qt/application.h"

#include "frontends/qt/desktop.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace wenlo {

namespace {

// The command line Qt keeps for the whole life of the application object: the program's name alone.
struct ProgramNameLine {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
};

ProgramNameLine& ProgramNameOnly(int argc, char** argv) {
    static char fallbackName[] = "wenlo";
    static ProgramNameLine line;
    line.argc = 1;
    line.argv[0] = argc > 0 && argv && argv[0] ? argv[0] : fallbackName;
    return line;
}

// The window systems the application object tried while it looked for a display: each platform plugin
// Qt named, and whether it was installed at all.
struct DisplayAttempt {
    QString plugin;
    bool installed = true;
};

std::vector<DisplayAttempt>& DisplayAttempts() {
    static std::vector<DisplayAttempt> attempts;
    return attempts;
}

// A display that a platform plugin looks for, named as the user knows it, and why it could not serve.
QString DisplayTried(const DisplayAttempt& attempt) {
    const QString why = attempt.installed ? QStringLiteral(", which did not answer")
                                          : QStringLiteral(", whose Qt plugin is not installed");
    if (attempt.plugin == QLatin1String("xcb")) {
        const QString display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty() && attempt.installed)
            return QStringLiteral("no X11 display (DISPLAY is not set)");
        return QStringLiteral("the X11 display ") +
               (display.isEmpty() ? QStringLiteral("(DISPLAY is not set)") : display) + why;
    }
    if (attempt.plugin.startsWith(QLatin1String("wayland"))) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (name.startsWith(QLatin1Char('/')) || !runtime.isEmpty())
            return QStringLiteral("the Wayland display ") +
                   (name.startsWith(QLatin1Char('/')) ? name : runtime + QLatin1Char('/') + name) + why;
        return QStringLiteral("the Wayland display ") + name + QStringLiteral(" (XDG_RUNTIME_DIR is not set)") + why;
    }
    return QStringLiteral("the window system \"") + attempt.plugin + QLatin1Char('"') + why;
}

// Every display tried, once each.
QString TriedDisplays() {
    QStringList tried;
    for (const DisplayAttempt& a : DisplayAttempts()) {
        const QString said = DisplayTried(a);
        if (!tried.contains(said))
            tried << said;
    }
    return tried.isEmpty() ? QStringLiteral("no window system was named") : tried.join(QLatin1String("; "));
}

// Qt ends a program that finds no display with an abort and a hint to reinstall it; this one says in its
// own words which displays it tried and ends with exit code 1. Qt's platform plugins name themselves in
// their messages ("Could not load the Qt platform plugin "xcb" ..."); what they said is not repeated.
void WatchDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0;
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "wenlo: cannot open display (tried: %s)\n", TriedDisplays().toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (platform) {
        const int open = message.indexOf(QLatin1String("platform plugin \""));
        if (open >= 0) {
            const int from = open + int(std::strlen("platform plugin \""));
            const int close = message.indexOf(QLatin1Char('"'), from);
            if (close > from)
                DisplayAttempts().push_back(
                    {message.mid(from, close - from), !message.contains(QLatin1String("Could not find"))});
        }
        return;
    }
    // The Wayland plugin says so without a category when no compositor answers: the attempt says it.
    if (message.startsWith(QLatin1String("Failed to create wl_display")))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

int& WatchingDisplay(int& argc) {
    qInstallMessageHandler(WatchDisplay);
    return argc;
}

} // namespace

TApplication::TApplication(int argc, char** argv)
    : QApplication(WatchingDisplay(ProgramNameOnly(argc, argv).argc), ProgramNameOnly(argc, argv).argv) {
    // A display is open: messages go their usual way again.
    qInstallMessageHandler(nullptr);
    DisplayAttempts().clear();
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
