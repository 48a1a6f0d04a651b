#include "app/wenlo1.h"
#include "fixtures/form_fixture.h"
#include "fixtures/netns.h"

#include <QTest>

using namespace wenlo;
using namespace wenlo::test;

class NetnsCheckTest : public QObject {
    Q_OBJECT

private slots:
    void checkOnTheRealPlatform_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("expected");
        const QStringList pair = {"ip link add v0 address 02:00:00:00:00:01 type veth peer name v1",
                                  "ip link set v0 up", "ip link set v1 up"};
        QTest::newRow("private address on a veth")
            << pair + QStringList{"ip addr add 10.20.30.40/24 dev v0", "ip route add default via 10.20.30.1 dev v0"}
            << QStringList{"[10.20.30.40] Wenlo 1.01",   "Probably Grey (LAN)",     "Adapter Desc: v0 - veth",
                           "Adapter Addr:  2-0-0-0-0-1", "IP Address: 10.20.30.40", "Gateway: 10.20.30.1"};
        QTest::newRow("nothing but loopback")
            << QStringList{}
            << QStringList{"[127.0.0.1] Wenlo 1.01", "Not connected (Local)", "Call to GetAdaptersInfo failed."};
    }
    void checkOnTheRealPlatform() {
        WENLO_NEED_NETNS();
        QFETCH(QStringList, setup);
        QFETCH(QStringList, expected);
        std::vector<std::string> commands;
        for (const QString& c : setup)
            commands.push_back(c.toStdString());

        const NetnsResult r = runInNetns(commands, [] {
            ScanState = TScanState{};
            Services services; // the real platform layer, but for a silent beep
            services.MessageBeep = [](unsigned) { return 1; };
            services.IpHelperModuleName = IPHLPAPI_MODULE;
            TForm3 form(services);
            form.BitBtn3Click();
            std::string out = form.windowTitle().toStdString() + "\n" + form.Label5->text().toStdString() + "\n";
            for (const std::string& line : logLines(form))
                out += line + "\n";
            return out;
        });
        QVERIFY2(r.ok, r.error.c_str());
        const QString output = QString::fromStdString(r.output);
        for (const QString& line : expected)
            QVERIFY2(output.split('\n').filter(line).size() >= 1, qPrintable(line + " not in:\n" + output));
    }
};

QTEST_MAIN(NetnsCheckTest)
#include "test_netns_check.moc"
