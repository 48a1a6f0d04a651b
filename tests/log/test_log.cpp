#include "fixtures/form_fixture.h"
#include "log/datetime.h"
#include "log/eventlog.h"

#include <QTest>

using namespace wenlo;
using namespace wenlo::test;

Q_DECLARE_METATYPE(platform::RegionalSettings)
Q_DECLARE_METATYPE(platform::LocalDateTime)

class LogTest : public QObject, FormFixture {
    Q_OBJECT

private slots:
    void init() { openForm(); }
    void cleanup() { form.reset(); }

    void dateTimeText_data() {
        QTest::addColumn<platform::RegionalSettings>("settings");
        QTest::addColumn<platform::LocalDateTime>("time");
        QTest::addColumn<QString>("text");

        auto us = unitedStates();
        auto dmy = dayMonthYear24();
        auto zeroHour = dmy;
        zeroHour.hourLeadingZero = true;
        auto ampmFirst = us;
        ampmFirst.ampmBeforeTime = true;
        auto dots = dmy;
        dots.timeSeparator = ".";
        dots.shortDate = "d.M.yy";
        auto quoted = dmy;
        quoted.shortDate = "yyyy'y'MM'm'dd";

        QTest::newRow("US morning") << us << fixedMorning() << "5/13/2010 9:05:07 AM";
        QTest::newRow("day.month.year 24h") << dmy << fixedMorning() << "13.05.2010 9:05:07";
        QTest::newRow("midnight, any ms: date only")
            << dmy << platform::LocalDateTime{2010, 5, 13, 0, 0, 0, 999} << "13.05.2010";
        QTest::newRow("US midnight") << us << platform::LocalDateTime{2010, 5, 13, 0, 0, 0, 0} << "5/13/2010";
        QTest::newRow("one second past midnight, 12h")
            << us << platform::LocalDateTime{2010, 5, 13, 0, 0, 1, 0} << "5/13/2010 12:00:01 AM";
        QTest::newRow("noon is PM") << us << platform::LocalDateTime{2010, 12, 1, 12, 0, 0, 0}
                                    << "12/1/2010 12:00:00 PM";
        QTest::newRow("evening 12h") << us << platform::LocalDateTime{2010, 5, 13, 23, 59, 59, 0}
                                     << "5/13/2010 11:59:59 PM";
        QTest::newRow("leading zero hour") << zeroHour << fixedMorning() << "13.05.2010 09:05:07";
        QTest::newRow("am text before the time") << ampmFirst << fixedMorning() << "5/13/2010 AM 9:05:07";
        QTest::newRow("own separator, short year")
            << dots << platform::LocalDateTime{2009, 1, 2, 14, 3, 4, 0} << "2.1.09 14.03.04";
        QTest::newRow("quoted letters in the date") << quoted << fixedMorning() << "2010y05m13 9:05:07";
    }
    void dateTimeText() {
        QFETCH(platform::RegionalSettings, settings);
        QFETCH(platform::LocalDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(DateTimeToStr(time, settings)), text);
    }

    void entryIsStampColonText() {
        QCOMPARE(form->Memo1->LineCount(), 0);
        LogEvent("ADAPTERS INFO:  ");
        LogEvent("ADAPTERS INFO:  ");
        LogLine("plain");
        const auto lines = logLines(*form);
        QCOMPARE(lines.size(), 3u);
        QCOMPARE(lines[0], std::string("5/13/2010 9:05:07 AM: ADAPTERS INFO:  "));
        QCOMPARE(lines[1], lines[0]);
        QCOMPARE(lines[2], std::string("plain"));
    }

    void trimming_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("70 stay") << 70 << 71;
        QTest::newRow("71 become 61") << 71 << 61;
        QTest::newRow("90 become 80") << 90 << 80;
        QTest::newRow("short log") << 3 << 4;
    }
    void trimming() {
        QFETCH(int, before);
        QFETCH(int, after);
        for (int i = 0; i < before; ++i)
            LogLine("line " + std::to_string(i));
        LogEvent("new");
        const auto lines = logLines(*form);
        QCOMPARE(int(lines.size()), after);
        QCOMPARE(lines.front(), std::string("line 0"));
        QCOMPARE(lines.back(), std::string("5/13/2010 9:05:07 AM: new"));
        if (before > 70) {
            // Lines 1 to 11 went; the old line 12 follows line 0.
            QCOMPARE(lines[1], std::string("line 12"));
            QCOMPARE(lines[after - 2], "line " + std::to_string(before - 1));
        } else {
            QCOMPARE(lines[1], std::string(before > 1 ? "line 1" : ""));
        }
    }

    void logLineNeverTrims() {
        for (int i = 0; i < 150; ++i)
            LogLine("x");
        QCOMPARE(form->Memo1->LineCount(), 150);
    }

    void typedLinesCountAndGo() {
        form->show();
        form->Memo1->setFocus();
        QTest::keyClicks(form->Memo1, "typed 0");
        for (int i = 1; i <= 70; ++i) {
            QTest::keyClick(form->Memo1, Qt::Key_Return);
            QTest::keyClicks(form->Memo1, QStringLiteral("typed %1").arg(i));
        }
        QCOMPARE(form->Memo1->LineCount(), 71);
        LogEvent("after typing");
        const auto lines = logLines(*form);
        QCOMPARE(lines.size(), 61u);
        QCOMPARE(lines[0], std::string("typed 0"));
        QCOMPARE(lines[1], std::string("typed 12"));
    }
};

QTEST_MAIN(LogTest)
#include "test_log.moc"
