// The program's command line as a Linux user meets it: questions answered without a window, anything
// else refused with the usage, and a clear message when there is no display to open.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT

    struct Run {
        int code;
        QString out, err;
    };
    static Run run(const QStringList& args, const QProcessEnvironment& env) {
        QProcess p;
        p.setProcessEnvironment(env);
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
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("Usage: wenlo [--help | --version]\n");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringLiteral("Wenlo 1.01\n") << QString();
        QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << QString()
                                        << QStringLiteral("wenlo: unrecognized option '--verbose'\n") + usage;
        QTest::newRow("Qt's own option") << QStringList{"-platform", "offscreen"} << 2 << QString()
                                         << QStringLiteral("wenlo: unrecognized option '-platform'\n") + usage;
        QTest::newRow("an argument") << QStringList{"notes.txt"} << 2 << QString()
                                     << QStringLiteral("wenlo: unexpected argument 'notes.txt'\n") + usage;
        QTest::newRow("a question with an unknown option")
            << QStringList{"--help", "-x"} << 2 << QString()
            << QStringLiteral("wenlo: unrecognized option '-x'\n") + usage;
    }
    // Each answer comes before any display is looked for: without one, the answers are the same.
    void answers() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = run(args, noDisplay());
        QCOMPARE(r.code, code);
        QVERIFY2(r.out.startsWith(out) && (out.isEmpty() ? r.out.isEmpty() : true), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(err) && (err.isEmpty() ? r.err.isEmpty() : true), qPrintable(r.err));
        // The usage is whole: every question it names.
        if (r.out.startsWith(QLatin1String("Usage")) || r.err.contains(QLatin1String("Usage")))
            QVERIFY((r.out + r.err).contains(QLatin1String("--version")) &&
                    (r.out + r.err).contains(QLatin1String("-h, --help")));
    }

    void noDisplaySaysSoAndExitsWithOne() {
        const Run r = run({}, noDisplay());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("wenlo: cannot open display (tried: ")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String(":64999")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("Reinstalling")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
