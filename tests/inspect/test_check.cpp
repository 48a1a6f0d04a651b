#include "fixtures/form_fixture.h"
#include "inspect/address.h"

#include <QTest>

using namespace wenlo;
using namespace wenlo::test;

class CheckTest : public QObject, FormFixture {
    Q_OBJECT

private slots:
    void init() { openForm(); }
    void cleanup() { form.reset(); }

    void classification_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("comment");
        const QString lan = "Probably Grey (LAN)", local = "Not connected (Local)", net = "Probably Real IP (Internet)";
        QTest::newRow("10/8 low") << "10.0.0.1" << lan;
        QTest::newRow("10/8 high") << "10.255.255.254" << lan;
        QTest::newRow("100.64") << "100.64.0.1" << net;
        QTest::newRow("192.168") << "192.168.0.1" << lan;
        QTest::newRow("192.169") << "192.169.1.1" << net;
        QTest::newRow("172.16") << "172.16.0.1" << lan;
        QTest::newRow("172.31") << "172.31.255.255" << lan;
        QTest::newRow("172.15") << "172.15.0.1" << net;
        QTest::newRow("172.32") << "172.32.0.1" << net;
        QTest::newRow("172.2") << "172.2.0.1" << net;
        QTest::newRow("172.160: three-digit octet") << "172.160.0.1" << net;
        QTest::newRow("172.020 compares numbers") << "172.020.0.1" << lan;
        QTest::newRow("fifth character not a digit") << "172.x6.0.1" << net;
        QTest::newRow("172 alone") << "172" << net;
        QTest::newRow("172.") << "172." << net;
        QTest::newRow("loopback") << "127.0.0.1" << local;
        QTest::newRow("other 127") << "127.0.1.1" << net;
        QTest::newRow("loopback with more") << "127.0.0.10" << net;
        QTest::newRow("link-local") << "169.254.7.9" << net;
        QTest::newRow("documentation") << "203.0.113.5" << net;
        QTest::newRow("empty") << "" << net;
        QTest::newRow("short 10") << "10" << net;
        QTest::newRow("short 192.16") << "192.16" << net;
    }
    void classification() {
        QFETCH(QString, address);
        QFETCH(QString, comment);
        QCOMPARE(QString::fromLatin1(ClassifyAddress(address.toStdString())), comment);
    }

    void startRunsOneCheck() {
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);

        QCOMPARE(form->windowTitle(), QStringLiteral("[192.168.1.20] Wenlo 1.01"));
        QCOMPARE(form->Label4->text(), QStringLiteral("office-pc: 192.168.1.20"));
        QCOMPARE(form->Label5->text(), QStringLiteral("Probably Grey (LAN)"));
        QCOMPARE(ScanState.CurrentAddress, std::string("192.168.1.20"));
        QCOMPARE(ScanState.PreviousAddress, std::string());
        QCOMPARE(rec.beeps, 1);
        auto lines = logLines(*form);
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[0], std::string("5/13/2010 9:05:07 AM: office-pc: 192.168.1.20"));
        QCOMPARE(lines[1], std::string("5/13/2010 9:05:07 AM: ADAPTERS INFO:  "));
        QCOMPARE(form->BitBtn3->text(), QStringLiteral("START"));
        QVERIFY(!form->Timer1->Enabled());

        // The same address again: everything is written again, but no beep.
        const auto firstCheckLines = lines.size();
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QCOMPARE(rec.beeps, 1);
        QCOMPARE(logLines(*form).size(), 2 * firstCheckLines);
        QCOMPARE(ScanState.PreviousAddress, std::string("192.168.1.20"));

        // A changed address beeps; only the first address of several counts.
        host.addresses = {{10, 1, 2, 3}, {192, 168, 7, 7}};
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QCOMPARE(rec.beeps, 2);
        QCOMPARE(form->windowTitle(), QStringLiteral("[10.1.2.3] Wenlo 1.01"));

        // With beeping off a changed address is silent.
        ScanState.BeepOn = 0;
        host.addresses = {{127, 0, 0, 1}};
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QCOMPARE(rec.beeps, 2);
        QCOMPARE(form->Label5->text(), QStringLiteral("Not connected (Local)"));
        QCOMPARE(form->windowTitle(), QStringLiteral("[127.0.0.1] Wenlo 1.01"));
    }

    void failedLookup_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("hostLine");
        QTest::addColumn<QString>("logged");
        QTest::newRow("gethostname fails") << 0 << ": "
                                           << "Address lookup failed: gethostname could not read this computer's name.";
        QTest::newRow("no host entry") << 1 << "office-pc: "
                                       << "Address lookup failed: gethostbyname found no entry for \"office-pc\".";
        QTest::newRow("empty address list")
            << 2 << "office-pc: "
            << "Address lookup failed: gethostbyname gave no address for \"office-pc\".";
    }
    void failedLookup() {
        QFETCH(int, fault);
        QFETCH(QString, hostLine);
        QFETCH(QString, logged);

        QTest::mouseClick(form->BitBtn3, Qt::LeftButton); // a good check first
        QCOMPARE(rec.beeps, 1);
        const auto before = logLines(*form).size();

        host.nameFails = fault == 0;
        host.lookupFails = fault == 1;
        if (fault == 2)
            host.addresses.clear();
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);

        QCOMPARE(ScanState.CurrentAddress, std::string());
        QCOMPARE(ScanState.PreviousAddress, std::string("192.168.1.20"));
        QCOMPARE(form->windowTitle(), QStringLiteral("[] Wenlo 1.01"));
        QCOMPARE(form->Label4->text(), hostLine);
        QCOMPARE(form->Label5->text(), QStringLiteral("No IPv4 address found"));
        QCOMPARE(rec.beeps, 2); // the address changed (to none)
        const auto lines = logLines(*form);
        QCOMPARE(QString::fromStdString(lines[before]), "5/13/2010 9:05:07 AM: " + logged);
        QCOMPARE(QString::fromStdString(lines[before + 1]), "5/13/2010 9:05:07 AM: " + hostLine);
        QCOMPARE(lines[before + 2], std::string("5/13/2010 9:05:07 AM: ADAPTERS INFO:  "));
        // The adapter report still runs.
        QCOMPARE(lines.back(), std::string(42, '='));

        // Still failing: nothing changed, so no beep.
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QCOMPARE(rec.beeps, 2);
    }
};

QTEST_MAIN(CheckTest)
#include "test_check.moc"
