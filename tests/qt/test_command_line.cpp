// The program's command line as a Linux user meets it: two questions answered without a window, their
// answers' write errors reported, every other argument ignored, and a message in the program's own words
// naming each display tried when there is none to open.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT

    struct Run {
        int code;
        QString out, err;
    };
    // The program with args and env; with full, its standard output is /dev/full, where every write fails.
    static Run run(const QStringList& args, const QProcessEnvironment& env, bool full = false) {
        QProcess p;
        p.setProcessEnvironment(env);
        if (full)
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(WENLO_PROGRAM), args);
        if (!p.waitForFinished(60000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // No display anywhere: no X11 server on that display, no Wayland socket, no platform chosen.
    static QProcessEnvironment noDisplay() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
        return env;
    }

private slots:
    void answers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("Usage: wenlo [--help | --version]\n");
        const QString noDisplay = QStringLiteral("wenlo: cannot open display (tried: the X11 display :64999");
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << QStringLiteral("Wenlo 1.01\n")
                                   << QString();
        // Anything else is ignored, the toolkit's options too: the program goes on to its window (here
        // it finds no display).
        QTest::newRow("unknown option") << QStringList{"--verbose"} << false << 1 << QString()
                                        << QStringLiteral("wenlo: takes no arguments; ignored: '--verbose'\n") +
                                               noDisplay;
        QTest::newRow("Qt's own options")
            << QStringList{"-platform", "offscreen", "-reverse"} << false << 1 << QString()
            << QStringLiteral("wenlo: takes no arguments; ignored: '-platform' "
                              "'offscreen' '-reverse'\n") +
                   noDisplay;
        QTest::newRow("a file") << QStringList{"notes.txt"} << false << 1 << QString()
                                << QStringLiteral("wenlo: takes no arguments; ignored: 'notes.txt'\n") + noDisplay;
        QTest::newRow("a question beside an unknown option")
            << QStringList{"-x", "--help"} << false << 0 << usage << QString();
        // An answer that could not be written is no answer.
        const QString unwritten = QStringLiteral("wenlo: cannot write to standard output: No space left on device\n");
        QTest::newRow("--help to a full disk") << QStringList{"--help"} << true << 1 << QString() << unwritten;
        QTest::newRow("--version to a full disk") << QStringList{"--version"} << true << 1 << QString() << unwritten;
    }
    // Each answer comes before any display is looked for: without one, the answers are the same.
    void answers() {
        QFETCH(QStringList, args);
        QFETCH(bool, full);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = run(args, noDisplay(), full);
        QCOMPARE(r.code, code);
        QVERIFY2(r.out.startsWith(out) && (out.isEmpty() ? r.out.isEmpty() : true), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(err) && (err.isEmpty() ? r.err.isEmpty() : true), qPrintable(r.err));
        // The usage is whole: every question it names.
        if (r.out.startsWith(QLatin1String("Usage")))
            QVERIFY(r.out.contains(QLatin1String("--version")) && r.out.contains(QLatin1String("-h, --help")));
    }

    // What the message names: every display tried, in the program's words; never Qt's advice to reinstall.
    void noDisplayNamesWhatWasTried_data() {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("tried");
        QTest::newRow("X11 display that does not answer")
            << QStringList{} << "the X11 display :64999, which did not answer";
        QTest::newRow("dead Wayland socket, no DISPLAY")
            << QStringList{"WAYLAND_DISPLAY=wenlo-none", "DISPLAY="}
            << "the Wayland display $RUNTIME/wenlo-none, which did not answer; no X11 display (DISPLAY is not set)";
        QTest::newRow("dead Wayland socket, then X11")
            << QStringList{"WAYLAND_DISPLAY=wenlo-none"}
            << "the Wayland display $RUNTIME/wenlo-none, which did not answer; the X11 display :64999, which did not "
               "answer";
        QTest::newRow("Wayland chosen") << QStringList{"WAYLAND_DISPLAY=wenlo-none", "QT_QPA_PLATFORM=wayland"}
                                        << "the Wayland display $RUNTIME/wenlo-none, which did not answer";
        QTest::newRow("Wayland chosen, default socket")
            << QStringList{"QT_QPA_PLATFORM=wayland"} << "the Wayland display $RUNTIME/wayland-0, which did not answer";
        QTest::newRow("a window system not installed")
            << QStringList{"QT_QPA_PLATFORM=wenlo-none"}
            << "the window system \"wenlo-none\", whose Qt plugin is not installed";
    }
    void noDisplayNamesWhatWasTried() {
        QFETCH(QStringList, set);
        QFETCH(QString, tried);
        QTemporaryDir runtime;
        QProcessEnvironment env = noDisplay();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const QString& s : set) {
            const QString name = s.section(QLatin1Char('='), 0, 0), value = s.section(QLatin1Char('='), 1);
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        const Run r = run({}, env);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("wenlo: cannot open display (tried: %1)\n")
                            .arg(QString(tried).replace(QLatin1String("$RUNTIME"), runtime.path())));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
