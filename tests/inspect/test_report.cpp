#include "fixtures/fakes/fake_iphlpapi.h"
#include "fixtures/form_fixture.h"
#include "inspect/adapters.h"
#include "inspect/address.h"
#include "platform/iphlpapi.h"

#include <QTest>


#include <cstring>

using namespace wenlo;
using namespace wenlo::test;
using platform::IP_ADAPTER_INFO;

namespace {

struct Adapter {
    const char* description = "Fast Ethernet Adapter";
    std::vector<std::uint8_t> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::uint32_t addressLength = 6;
    const char* ip = "192.168.1.20";
    const char* mask = "255.255.255.0";
    const char* gateway = "192.168.1.1";
    bool dhcp = false;
    const char* dhcpServer = "192.168.1.1";
    std::int64_t leaseObtained = 1273741507;
    bool wins = true;
    const char* wins1 = "192.168.1.2";
    const char* wins2 = "192.168.1.3";
};

IP_ADAPTER_INFO record(const Adapter& a) {
    IP_ADAPTER_INFO r{};
    std::strncpy(r.Description, a.description, sizeof r.Description);
    std::memcpy(r.Address, a.mac.data(), std::min<std::size_t>(a.mac.size(), sizeof r.Address));
    r.AddressLength = a.addressLength;
    std::strncpy(r.IpAddressList.IpAddress.String, a.ip, 16);
    std::strncpy(r.IpAddressList.IpMask.String, a.mask, 16);
    std::strncpy(r.GatewayList.IpAddress.String, a.gateway, 16);
    r.DhcpEnabled = a.dhcp;
    std::strncpy(r.DhcpServer.IpAddress.String, a.dhcpServer, 16);
    r.LeaseObtained = static_cast<platform::lease_time_t>(a.leaseObtained);
    r.HaveWins = a.wins;
    std::strncpy(r.PrimaryWinsServer.IpAddress.String, a.wins1, 16);
    std::strncpy(r.SecondaryWinsServer.IpAddress.String, a.wins2, 16);
    return r;
}


const std::vector<std::string> workedExample = {
    "13.05.2010 9:05:07: GetInfo  OK",
    "------------------------------",
    "Adapter Number: 0",
    "Adapter Desc: Fast Ethernet Adapter",
    "Adapter Addr:  0-26-43-60-77-94",
    "IP Address: 192.168.1.20",
    "IP Mask: 255.255.255.0",
    "Gateway: 192.168.1.1",
    "DHCP Enabled: No",
    "Have Wins: Yes",
    "Primary Wins Server: 192.168.1.2",
    "Secondary Wins Server: 192.168.1.3",
    "==========================================",
};

} // namespace

class ReportTest : public QObject, FormFixture {
    Q_OBJECT

    void open(const char* module) {
        auto services = recordingServices(host, rec, module);
        services.RegionalSettings = dayMonthYear24;
        openForm(std::move(services));
        if (ScanState.IpHelperModule) {
            configure = fakeConfigure(ScanState.IpHelperModule);
            calls = fakeCalls(ScanState.IpHelperModule);
        }
    }
    void serve(const std::vector<Adapter>& adapters, std::vector<int> next = {}, std::uint32_t failResult = 0) {
        std::vector<IP_ADAPTER_INFO> recs;
        for (const auto& a : adapters)
            recs.push_back(record(a));
        if (next.empty())
            for (std::size_t i = 0; i < recs.size(); ++i)
                next.push_back(i + 1 < recs.size() ? int(i + 1) : -1);
        configure(recs.data(), next.data(), int(recs.size()), failResult);
    }
    // The report's lines: the log after the check's two entries.
    std::vector<std::string> report() {
        form->Memo1->clear();
        ReportAdapters();
        return logLines(*form);
    }

private slots:
    void cleanup() { form.reset(); }

    void workedExampleLineForLine() {
        open(FAKE_MODULE);
        QVERIFY(configure);
        serve({Adapter{}});
        QCOMPARE(report(), workedExample);
        QCOMPARE(calls(), 2u);
    }

    void twoAdaptersNumberedFromZeroEachReport() {
        open(FAKE_MODULE);
        Adapter second;
        second.description = "Wireless";
        second.wins = false;
        serve({Adapter{}, second});
        for (int round = 0; round < 2; ++round) {
            const auto lines = report();
            QCOMPARE(lines.size(), 1u + 11 + 9 + 1);
            QCOMPARE(lines[2], std::string("Adapter Number: 0"));
            QCOMPARE(lines[12], std::string("------------------------------"));
            QCOMPARE(lines[13], std::string("Adapter Number: 1"));
            QCOMPARE(lines[14], std::string("Adapter Desc: Wireless"));
            QCOMPARE(lines[20], std::string("Have Wins: No"));
            QCOMPARE(lines.back(), std::string(42, '='));
        }
    }

    void dhcpAndWinsLines_data() {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<bool>("wins");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("dhcp on, wins off")
            << true << false
            << QStringList{"DHCP Enabled: Yes", "DHCP Server: 10.0.0.1", "Lease Obtained:1273741507", "Have Wins: No"};
        QTest::newRow("dhcp off, wins off") << false << false << QStringList{"DHCP Enabled: No", "Have Wins: No"};
        QTest::newRow("both on") << true << true
                                 << QStringList{"DHCP Enabled: Yes",
                                                "DHCP Server: 10.0.0.1",
                                                "Lease Obtained:1273741507",
                                                "Have Wins: Yes",
                                                "Primary Wins Server: 192.168.1.2",
                                                "Secondary Wins Server: 192.168.1.3"};
    }
    void dhcpAndWinsLines() {
        QFETCH(bool, dhcp);
        QFETCH(bool, wins);
        QFETCH(QStringList, tail);
        open(FAKE_MODULE);
        Adapter a;
        a.dhcp = dhcp;
        a.dhcpServer = "10.0.0.1";
        a.wins = wins;
        serve({a});
        const auto lines = report();
        QCOMPARE(int(lines.size()), 8 + tail.size() + 1);
        for (int i = 0; i < tail.size(); ++i)
            QCOMPARE(QString::fromStdString(lines[8 + i]), tail[i]);
    }

    void hardwareAddressLengths_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0 << QByteArray("\x00\x1a", 2) << "Adapter Addr:  ";
        QTest::newRow("one byte FF") << 1 << QByteArray("\xff", 1) << "Adapter Addr:  255";
        QTest::newRow("200 reads 8") << 200 << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)
                                     << "Adapter Addr:  1-2-3-4-5-6-7-8";
    }
    void hardwareAddressLengths() {
        QFETCH(int, length);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        open(FAKE_MODULE);
        Adapter a;
        a.mac.assign(bytes.begin(), bytes.end());
        a.addressLength = length;
        serve({a});
        QCOMPARE(QString::fromStdString(report()[4]), line);
    }

    void failingSecondCall() {
        open(FAKE_MODULE);
        serve({Adapter{}}, {}, platform::ERROR_NO_DATA);
        QCOMPARE(report(), (std::vector<std::string>{"13.05.2010 9:05:07: GetInfo  OK",
                                                     "13.05.2010 9:05:07: Call to GetAdaptersInfo failed.",
                                                     std::string(42, '=')}));
    }

    void missingEntryPointMakesNoCall() {
        open(FAKE_MODULE_NO_ENTRY);
        QVERIFY(ScanState.IpHelperModule);
        QCOMPARE(report(), (std::vector<std::string>{"13.05.2010 9:05:07: GetInfo  ERROR",
                                                     "13.05.2010 9:05:07: Call to GetAdaptersInfo failed.",
                                                     std::string(42, '=')}));
        QVERIFY(!ScanState.GetAdaptersInfoEntry);
    }

    void noModule() {
        open("/nonexistent/libiphlpapi.so");
        QVERIFY(!ScanState.IpHelperModule);
        QCOMPARE(report(), (std::vector<std::string>{"13.05.2010 9:05:07: Call to GetAdaptersInfo failed.",
                                                     std::string(42, '=')}));
    }

    void brokenRecordsStayInsideTheBuffer_data() {
        QTest::addColumn<QList<int>>("next");
        QTest::addColumn<int>("blocks");
        QTest::newRow("Next leaves the buffer") << QList<int>{-2, -1} << 1;
        QTest::newRow("Next points at itself") << QList<int>{0} << 1;
        QTest::newRow("cycle of two") << QList<int>{1, 0} << 2;
        QTest::newRow("back to the first from the third") << QList<int>{1, 2, 0} << 3;
    }
    void brokenRecordsStayInsideTheBuffer() {
        QFETCH(QList<int>, next);
        QFETCH(int, blocks);
        open(FAKE_MODULE);
        std::vector<Adapter> adapters(next.size());
        serve(adapters, std::vector<int>(next.begin(), next.end()));
        const auto lines = report();
        QCOMPARE(int(lines.size()), 1 + blocks * 11 + 1);
        QCOMPARE(lines.back(), std::string(42, '='));
    }

    void textWithoutZeroByteEndsAtItsField() {
        IP_ADAPTER_INFO r = record(Adapter{});
        std::memset(r.Description, 'D', sizeof r.Description);
        std::memset(r.IpAddressList.IpAddress.String, '7', 16);
        std::memset(r.IpAddressList.IpMask.String, '8', 16);
        r.Next = nullptr;
        std::vector<std::string> lines;
        QCOMPARE(WriteAdapterBlocks(&r, sizeof r, [&](const std::string& l) { lines.push_back(l); }), 1u);
        QCOMPARE(lines[2], "Adapter Desc: " + std::string(132, 'D'));
        QCOMPARE(lines[4], "IP Address: " + std::string(16, '7'));
        QCOMPARE(lines[5], "IP Mask: " + std::string(16, '8'));
        // A buffer too small for one record is not read at all.
        lines.clear();
        QCOMPARE(WriteAdapterBlocks(&r, sizeof r - 1, [&](const std::string& l) { lines.push_back(l); }), 0u);
        QVERIFY(lines.empty());
    }

    void checkEndsWithTheReport() {
        open(FAKE_MODULE);
        serve({Adapter{}});
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        auto lines = logLines(*form);
        QCOMPARE(lines.size(), 2 + workedExample.size());
        QCOMPARE(lines[1], std::string("13.05.2010 9:05:07: ADAPTERS INFO:  "));
        lines.erase(lines.begin(), lines.begin() + 2);
        QCOMPARE(lines, workedExample);
    }

private:
    FakeConfigureFn configure = nullptr;
    FakeCallsFn calls = nullptr;
};

QTEST_MAIN(ReportTest)
#include "test_report.moc"
