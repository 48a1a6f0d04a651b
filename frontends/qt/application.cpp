#include "frontends/qt/application.h"

#include "frontends/qt/desktop.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>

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

constexpr const char* Usage = "Usage: wenlo [--help | --version]\n"
                              "Shows the computer's IPv4 address and reports its network adapters in a window.\n"
                              "  -h, --help     print this help and exit\n"
                              "      --version  print the version and exit\n";

// What the window system's plugins said while the application object looked for a display.
QStringList& DisplayAttempts() {
    static QStringList attempts;
    return attempts;
}

// Qt ends a program that finds no display with an abort and a hint to reinstall it; this one says what
// it tried and ends with exit code 1.
void WatchDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0;
    if (type == QtFatalMsg) {
        QString tried = DisplayAttempts().join(QLatin1String("; "));
        if (tried.isEmpty())
            tried = message.trimmed();
        std::fprintf(stderr, "wenlo: cannot open display (tried: %s)\n", tried.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (platform && type != QtDebugMsg && type != QtInfoMsg) {
        QString said = message.trimmed();
        if (said.endsWith(QLatin1String("display")))
            said += QLatin1String(" (none named)");
        if (!said.isEmpty())
            said[0] = said[0].toLower();
        DisplayAttempts() << said;
    }
    if (type != QtDebugMsg && type != QtInfoMsg && !platform)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

int& WatchingDisplay(int& argc) {
    qInstallMessageHandler(WatchDisplay);
    return argc;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
    if (argc <= 1 || !argv)
        return std::nullopt;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg != "--version") {
            if (arg.size() > 1 && arg[0] == '-')
                std::fprintf(err, "wenlo: unrecognized option '%s'\n", argv[i]);
            else
                std::fprintf(err, "wenlo: unexpected argument '%s'\n", argv[i] ? argv[i] : "");
            std::fputs(Usage, err);
            return 2;
        }
    }
    if (help)
        std::fputs(Usage, out);
    else
        std::fprintf(out, "%s %s\n", ProductName, ProductVersion);
    return 0;
}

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
