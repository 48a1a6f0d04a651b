// Tracking for a long while: 10,000 timer ticks with the tracking on, on the fake module with three
// adapters and on the real module. Nothing may crash, and the heap may grow by the log's lines only.

#include "fixtures/fakes/fake_iphlpapi.h"
#include "fixtures/form_fixture.h"
#include "inspect/adapters.h"
#include "log/eventlog.h"
#include "platform/iphlpapi.h"

#include <QTest>

#include <malloc.h>

#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace wenlo;
using namespace wenlo::test;
using platform::IP_ADAPTER_INFO;

namespace {

constexpr int kTicks = 10000;
constexpr int kWarmUpTicks = 300;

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
    configure(records, next, 3, platform::kNoError);
}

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

private slots:
    void cleanup() { form.reset(); }

    void trackingForTenThousandTicks_data() {
        QTest::addColumn<QString>("module");
        QTest::newRow("fake module, three adapters") << QStringLiteral(FAKE_MODULE);
        QTest::newRow("real module") << QStringLiteral(WENLO_IPHLPAPI_MODULE);
    }
    void trackingForTenThousandTicks() {
        QFETCH(QString, module);
        openForm(module.toStdString());
        QVERIFY(form->ScanState.IpHelperModule);
        if (fakeConfigure(form->ScanState.IpHelperModule))
            serveThreeAdapters(form->ScanState.IpHelperModule);

        // Tracking on through the Options panel, then START, as a user does.
        form->BitBtn2->click();
        form->CheckBox1->setChecked(true);
        form->BitBtn4->click();
        QCOMPARE(form->ScanState.TrackingOn, std::uint8_t{1});
        form->BitBtn3->click();
        QVERIFY(form->Timer1->Enabled());
        QCOMPARE(logLines(), 0); // START with tracking on starts the timer, it checks nothing itself

        tick(kWarmUpTicks);
        QCoreApplication::processEvents();
        QVERIFY(form->Memo1->Line(logLines() - 1).startsWith(QString::fromLatin1(AdapterReportClosingLine)));
        const std::size_t heapBefore = heapInUse();
        const std::size_t textBefore = logText();
        const int linesBefore = logLines();

        tick(kTicks - kWarmUpTicks);
        QCoreApplication::processEvents();
        form->Timer1->setEnabled(false);

        const std::size_t heapAfter = heapInUse();
        const long long grown = static_cast<long long>(heapAfter) - static_cast<long long>(heapBefore);
        const long long textGrown = static_cast<long long>(logText()) - static_cast<long long>(textBefore);
        const long long linesGrown = logLines() - linesBefore;
        qInfo("log: %d lines -> %d lines, text %+lld bytes; heap %+lld bytes (%.0f bytes per line added)", linesBefore,
              logLines(), textGrown, grown,
              linesGrown > 0 ? static_cast<double>(grown) / static_cast<double>(linesGrown) : 0.0);

        // Each check leaves the log with its closing line last and the same kind of entries.
        QVERIFY(form->Memo1->Line(logLines() - 1).startsWith(QString::fromLatin1(AdapterReportClosingLine)));
        // The log stays bounded: the check's last entry found at most 70 lines, so it is line 70 at the
        // latest, and only the report's lines follow it.
        int lastEntry = -1;
        for (int i = 0; i < logLines(); ++i)
            if (form->Memo1->Line(i).endsWith(QStringLiteral(": GetInfo  OK")))
                lastEntry = i;
        QVERIFY(lastEntry >= 0 && lastEntry <= LogTrimThreshold);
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
#endif
#if defined(__SANITIZE_ADDRESS__)
        QCOMPARE(__lsan_do_recoverable_leak_check(), 0);
#endif
    }
};

QTEST_MAIN(SoakTest)
#include "test_soak.moc"
