// The regional settings that the log's time stamps follow, read from real locales. Every locale but
// the built-in C and POSIX ones is compiled from the C library's sources with localedef into a folder
// of the test's own (LOCPATH), so the locales installed on the machine play no part.

#include "log/datetime.h"
#include "platform/regional.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <string>

using namespace wenlo;

class RegionalTest : public QObject {
    Q_OBJECT

    QTemporaryDir locales_;
    std::string savedTime_;

private slots:
    void initTestCase() {
        QVERIFY(locales_.isValid());
        savedTime_ = std::setlocale(LC_TIME, nullptr);
        for (const char* source : {"C", "en_US", "en_GB", "de_DE"}) {
            QProcess localedef;
            localedef.setProcessChannelMode(QProcess::MergedChannels);
            localedef.start(QStringLiteral("localedef"),
                            {QStringLiteral("-i"), QString::fromLatin1(source), QStringLiteral("-f"),
                             QStringLiteral("UTF-8"), locales_.filePath(QString::fromLatin1(source) + ".UTF-8")});
            QVERIFY2(localedef.waitForFinished(-1), "localedef (the C library's tools) did not run");
            QVERIFY2(localedef.exitStatus() == QProcess::NormalExit && localedef.exitCode() == 0,
                     qPrintable(QStringLiteral("localedef for %1 (the locales package holds the sources):\n%2")
                                    .arg(QString::fromLatin1(source), QString::fromLocal8Bit(localedef.readAll()))));
        }
        qputenv("LOCPATH", QFile::encodeName(locales_.path()));
    }
    void cleanupTestCase() {
        qunsetenv("LOCPATH");
        std::setlocale(LC_TIME, savedTime_.c_str());
    }
    void cleanup() { std::setlocale(LC_TIME, savedTime_.c_str()); }

    void timeStampsFollowTheLocale_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("morning");
        QTest::addColumn<QString>("evening");
        // The C and POSIX locales choose no region: United States English, four-digit year, 12-hour clock.
        QTest::newRow("C") << QByteArray("C") << "5/13/2010 9:05:07 AM"
                           << "5/13/2010 9:05:07 PM";
        QTest::newRow("POSIX") << QByteArray("POSIX") << "5/13/2010 9:05:07 AM"
                               << "5/13/2010 9:05:07 PM";
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << "5/13/2010 9:05:07 AM"
                                 << "5/13/2010 9:05:07 PM";
        // Every other locale as its LC_TIME writes dates and times.
        QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "05/13/2010 09:05:07 AM"
                               << "05/13/2010 09:05:07 PM";
        QTest::newRow("en_GB") << QByteArray("en_GB.UTF-8") << "13/05/10 09:05:07"
                               << "13/05/10 21:05:07";
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << "13.05.2010 09:05:07"
                               << "13.05.2010 21:05:07";
    }
    void timeStampsFollowTheLocale() {
        QFETCH(QByteArray, locale);
        QFETCH(QString, morning);
        QFETCH(QString, evening);
        QVERIFY2(std::setlocale(LC_TIME, locale.constData()), locale.constData());
        const platform::RegionalSettings settings = platform::UserRegionalSettings();
        QCOMPARE(QString::fromStdString(DateTimeToStr({2010, 5, 13, 9, 5, 7, 250}, settings)), morning);
        QCOMPARE(QString::fromStdString(DateTimeToStr({2010, 5, 13, 21, 5, 7, 0}, settings)), evening);
    }
};

QTEST_GUILESS_MAIN(RegionalTest)
#include "regional_test.moc"
