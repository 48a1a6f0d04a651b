// Tracking for a long while with the tracking on: 10,000 timer ticks on the fake module with three
// adapters and on the real module inside a private network namespace with fixed adapters. Nothing may
// crash, and the heap may grow by the log's lines only. Under the sanitizers a tick costs a hundred
// times more and the heap figure says nothing, so there a few hundred ticks run, enough for the leak
// check to see a leak of any tick.

#include "fixtures/fakes/fake_iphlpapi.h"
#include "fixtures/form_fixture.h"
#include "fixtures/netns.h"
#include "inspect/adapters.h"
#include "log/eventlog.h"
#include "platform/iphlpapi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace wenlo;
using namespace wenlo::test;
using platform::IP_ADAPTER_INFO;

namespace {

#if defined(WENLO_SANITIZED_BUILD)
constexpr int kTicks = 400;
constexpr int kWarmUpTicks = 100;
#else
constexpr int kTicks = 10000;
constexpr int kWarmUpTicks = 300;
#endif

/// Bytes the program holds on the heap now. Under AddressSanitizer freed blocks wait in its quarantine
/// and still count, so there the figure says nothing and only the leak check applies.
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

/// Three adapters whose blocks are 13, 11 and 9 lines long: each check writes 37 lines, more than
/// one trim of eleven takes away, as on a machine with many adapters.
void serveThreeAdapters(void* module) {
    const FakeConfigureFn configure = fakeConfigure(module);
    QVERIFY(configure);
    IP_ADAPTER_INFO records[3]{};
    for (int i = 0; i < 3; ++i) {
        IP_ADAPTER_INFO& r = records[i];
        std::snprintf(r.Description, sizeof r.Description, "Adapter %d", i);
        r.AddressLength = 6;
        std::memset(r.Address, 0x10 + i, 6);
        std::strcpy(r.IpAddressList.IpAddress.String, "192.168.1.20");
        std::strcpy(r.IpAddressList.IpMask.String, "255.255.255.0");
        std::strcpy(r.GatewayList.IpAddress.String, "192.168.1.1");
        std::strcpy(r.DhcpServer.IpAddress.String, "192.168.1.1");
        std::strcpy(r.PrimaryWinsServer.IpAddress.String, "192.168.1.2");
        std::strcpy(r.SecondaryWinsServer.IpAddress.String, "192.168.1.3");
        r.DhcpEnabled = i < 2;
        r.HaveWins = i < 1;
    }
    const int next[3] = {1, 2, -1};
    configure(records, next, 3, platform::NoError);
}

/// The real module's world: none of the host's lease files, udev data, system bus or Samba setup, and
/// two veth pairs, one end with a static address and the default route, one with a leased address.
const std::vector<std::string> kFixedAdapters = {
    "mount -t tmpfs tmpfs /run",
    "mount -t tmpfs tmpfs /var/lib",
    "mkdir -p /var/lib/dhcp",
    "[ ! -d /etc/samba ] || mount -t tmpfs tmpfs /etc/samba",
    "ip link add v0 address 02:00:00:00:00:01 type veth peer name v1 address 02:00:00:00:00:02",
    "ip link add v2 address 02:00:00:00:00:03 type veth peer name v3 address 02:00:00:00:00:04",
    "for i in v0 v1 v2 v3; do ip link set $i up || exit 1; done",
    "ip addr add 10.20.30.40/24 dev v0",
    "ip route add default via 10.20.30.1 dev v0",
    "ip addr add 10.20.31.5/24 dev v2 valid_lft 86400 preferred_lft 86400",
    R"(cat > /var/lib/dhcp/dhclient.leases <<'END'
lease {
  interface "v2";
  fixed-address 10.20.31.5;
  option subnet-mask 255.255.255.0;
  option dhcp-lease-time 86400;
  option dhcp-server-identifier 10.20.31.254;
  option netbios-name-servers 10.20.31.10, 10.20.31.11;
  expire epoch 4000000000;
}
END)",
};

} // namespace

class SoakTest : public QObject, FormFixture {
    Q_OBJECT

    /// Bytes of text the log holds (UTF-16, as the document keeps it) and its lines.
    std::size_t logText() const { return static_cast<std::size_t>(form->Memo1->document()->characterCount()) * 2; }
    int logLines() const { return form->Memo1->LineCount(); }

    void tick(int times) {
        for (int i = 0; i < times; ++i)
            emit form->Timer1->OnTimer();
    }

    /// Tracking on through the Options panel, then START, as a user does; then the ticks. What was seen
    /// comes back as data, so that a run inside a namespace's child process can send it back. A forked
    /// child must not paint: the painter's helper threads stayed behind in the parent.
    QJsonObject soak(const std::string& module, bool fakeAdapters, bool shown) {
        QJsonObject seen;
        openForm(module);
        if (!shown)
            form->hide();
        if (!form->ScanState.IpHelperModule)
            return QJsonObject{{"problem", "the module did not load"}};
        if (fakeAdapters)
            serveThreeAdapters(form->ScanState.IpHelperModule);

        form->BitBtn2->click();
        form->CheckBox1->setChecked(true);
        form->BitBtn4->click();
        form->BitBtn3->click();
        // START with tracking on starts the timer, it checks nothing itself.
        if (!form->ScanState.TrackingOn || !form->Timer1->Enabled() || logLines() != 0)
            return QJsonObject{{"problem", "START did not start tracking"}};

        tick(kWarmUpTicks);
        QCoreApplication::processEvents();
        seen["closedAfterWarmUp"] = closedByTheReport();
        const std::size_t heapBefore = heapInUse();
        const std::size_t textBefore = logText();
        seen["linesBefore"] = logLines();

        tick(kTicks - kWarmUpTicks);
        QCoreApplication::processEvents();
        form->Timer1->SetEnabled(false);

        seen["heapGrown"] = double(static_cast<long long>(heapInUse()) - static_cast<long long>(heapBefore));
        seen["textGrown"] = double(static_cast<long long>(logText()) - static_cast<long long>(textBefore));
        seen["linesAfter"] = logLines();
        seen["closedAtEnd"] = closedByTheReport();
        int lastEntry = -1; // the line of the last check's last entry
        for (int i = 0; i < logLines(); ++i)
            if (form->Memo1->Line(i).endsWith(QStringLiteral(": GetInfo  OK")))
                lastEntry = i;
        seen["lastEntry"] = lastEntry;
        QJsonArray lastLines; // enough for the last check's report
        for (int i = std::max(0, logLines() - 200); i < logLines(); ++i)
            lastLines.append(form->Memo1->Line(i));
        seen["log"] = lastLines;
#if defined(__SANITIZE_ADDRESS__)
        seen["leaked"] = __lsan_do_recoverable_leak_check();
#endif
        return seen;
    }

    bool closedByTheReport() const {
        return form->Memo1->Line(logLines() - 1).startsWith(QString::fromLatin1(AdapterReportClosingLine));
    }

private slots:
    void cleanup() {
        form.reset();
    }

    void trackingForManyTicks_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("fake module, three adapters")
            << QStringLiteral(FAKE_MODULE) << QStringList{"Adapter Desc: Adapter 0", "Adapter Desc: Adapter 2"};
        QTest::newRow("real module, fixed adapters in a namespace")
            << QStringLiteral(WENLO_IPHLPAPI_MODULE)
            << QStringList{"Adapter Desc: v0 - veth", "IP Address: 10.20.30.40", "Adapter Desc: v3 - veth",
                           "IP Address: 10.20.31.5", "Primary Wins Server: 10.20.31.10"};
    }
    void trackingForManyTicks() {
        QFETCH(QString, module);
        QFETCH(QStringList, shown);
        QJsonObject seen;
        if (module == QStringLiteral(FAKE_MODULE)) {
            seen = soak(module.toStdString(), true, true);
        } else {
            WENLO_QT_NEED_NETNS();
            NetnsOptions options;
            options.timeoutMs =
                800 * 1000; // far above the run's time, and within the test's own 1800 s after the fake row
            const NetnsResult r = runInNetns(
                kFixedAdapters,
                [&] {
                    const QJsonObject inside = soak(module.toStdString(), false, false);
                    form.reset();
                    return QJsonDocument(inside).toJson(QJsonDocument::Compact).toStdString();
                },
                options);
            QVERIFY2(r.ok, r.error.c_str());
            seen = QJsonDocument::fromJson(QByteArray::fromStdString(r.output)).object();
        }
        QVERIFY2(!seen.contains("problem"), qPrintable(seen["problem"].toString()));

        const int linesBefore = seen["linesBefore"].toInt();
        const int linesAfter = seen["linesAfter"].toInt();
        const long long grown = seen["heapGrown"].toInteger();
        const long long textGrown = seen["textGrown"].toInteger();
        const long long linesGrown = linesAfter - linesBefore;
        qInfo("%d ticks; log: %d lines -> %d lines, text %+lld bytes; heap %+lld bytes (%.0f bytes per line added)",
              kTicks, linesBefore, linesAfter, textGrown, grown,
              linesGrown > 0 ? static_cast<double>(grown) / static_cast<double>(linesGrown) : 0.0);

        // Each check leaves the log with its closing line last and the same kind of entries.
        QVERIFY(seen["closedAfterWarmUp"].toBool());
        QVERIFY(seen["closedAtEnd"].toBool());
        const QStringList log = seen["log"].toVariant().toStringList();
        // The log stays bounded: the check's last entry found at most 70 lines, so it is line 70 at the
        // latest, and only the report's lines follow it.
        const int lastEntry = seen["lastEntry"].toInt();
        QVERIFY2(lastEntry >= 0 && lastEntry <= LogTrimThreshold, qPrintable(QString::number(lastEntry)));
        for (const QString& text : shown)
            QVERIFY2(!log.filter(text).isEmpty(), qPrintable(text + " is not in the log:\n" + log.join('\n')));
#if !defined(__SANITIZE_ADDRESS__)
        // What the heap gained is the log's lines: their text plus the document's bookkeeping for a line
        // (block, layout), and what the text document holds between two compactions of its text buffer: it
        // keeps removed text until much of its buffer is unused, so the heap swings by up to some 200 kB
        // while the log keeps its length. A leak of 30 bytes a tick exceeds the bound.
        const long long bound = 2 * std::max(textGrown, 0LL) + 400 * std::max(linesGrown, 0LL) + 288 * 1024;
        QVERIFY2(grown <= bound, qPrintable(QStringLiteral("heap grew by %1 bytes, more than the %2 the log's lines "
                                                           "account for")
                                                .arg(grown)
                                                .arg(bound)));
#else
        QCOMPARE(seen["leaked"].toInt(), 0);
#endif
    }
};

QTEST_MAIN(SoakTest)
#include "test_soak.moc"
