/*
 * Drives the main window by mouse and keyboard against the fixture's fake host and recorder. The
 * tests cover a check reaching the caption, the blue lines and the log; the log's line cap; the
 * pauses between panel switches; the options and when they are stored; the scan timer; and the
 * link's colour and shell calls. Each test gets a fresh, exposed form from init, and cleanup
 * destroys it. Every button press made through click() is followed by a check that exactly one
 * panel is shown, so a switch that leaves two panels or none fails at once.
 */
#include "core/product.h"
#include "fixtures/form_fixture.h"
#include "log/eventlog.h"
#include "ui/about.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

using namespace wenlo;
using namespace wenlo::test;

class UiTest : public QObject, FormFixture {
    Q_OBJECT

    int checks() const {
        // Each check writes one line ending in ": ADAPTERS INFO:" with two trailing spaces, so
        // counting those lines gives the number of checks that reached the log.
        int n = 0;
        for (const auto& line : logLines(*form))
            n += line.ends_with(": ADAPTERS INFO:  ") ? 1 : 0;
        return n;
    }

    void verifyOnePanel() {
        // A panel counts as shown when it is not hidden. It must be enabled exactly when shown;
        // isEnabledTo stops at the window, so only the panel's own state and the states of widgets
        // between it and the window count.
        int shown = 0;
        for (TPanel* p : {form->MainPanel, form->OptionsPanel, form->AboutPanel}) {
            const bool visible = !p->isHidden();
            const bool enabled = p->isEnabledTo(form.get());
            QVERIFY2(visible == enabled, qPrintable(p->objectName()));
            shown += visible ? 1 : 0;
        }
        QCOMPARE(shown, 1);
    }

    void click(QAbstractButton* button) {
        // A click on a hidden or disabled button would do nothing, so the test would go on from a
        // wrong state; the button is checked first.
        QVERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        verifyOnePanel();
    }

    void options(bool tracking, std::optional<bool> beep = {}) {
        click(form->BitBtn2);
        // A box is clicked only when its state differs from the wanted one, so it ends in that
        // state whatever it started with. An empty beep leaves the second box as it is. Clicking 5
        // pixels in, at mid height, lands on the box's indicator.
        if (form->CheckBox1->isChecked() != tracking)
            QTest::mouseClick(form->CheckBox1, Qt::LeftButton, {}, QPoint(5, form->CheckBox1->height() / 2));
        if (beep && form->CheckBox2->isChecked() != *beep)
            QTest::mouseClick(form->CheckBox2, Qt::LeftButton, {}, QPoint(5, form->CheckBox2->height() / 2));
        click(form->BitBtn4);
    }

private slots:
    void init() {
        openForm();
        // Waiting for the window to be exposed lets the mouse clicks land on widgets that are laid
        // out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    // What a check writes reaches the window's caption, its two blue lines and the log.
    void checkReachesTheWindow() {
        click(form->BitBtn3);
        // The values come from the fake host. The log's date uses the default format of the
        // C.UTF-8 locale, unlike the German form checked in the regional test.
        QCOMPARE(form->windowTitle(), QStringLiteral("[192.168.1.20] Wenlo 1.01"));
        QCOMPARE(form->Label4->text(), QStringLiteral("office-pc: 192.168.1.20"));
        QCOMPARE(form->Label5->text(), QStringLiteral("Probably Grey (LAN)"));
        const auto lines = logLines(*form);
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[0], std::string("5/13/2010 9:05:07 AM: office-pc: 192.168.1.20"));
        QCOMPARE(checks(), 1);
    }

    void typedLinesCountAndGo() {
        form->Memo1->setFocus();
        QTest::keyClicks(form->Memo1, "typed 0");
        for (int i = 1; i <= 70; ++i) {
            QTest::keyClick(form->Memo1, Qt::Key_Return);
            QTest::keyClicks(form->Memo1, QStringLiteral("typed %1").arg(i));
        }
        // 71 typed lines are kept as typed. One more entry makes 72, and the trim drops "typed 1"
        // to "typed 11", leaving 61 lines, with "typed 0" still first.
        QCOMPARE(form->Memo1->LineCount(), 71);
        LogEvent(form->MakeContext(), "after typing");
        const auto lines = logLines(*form);
        QCOMPARE(lines.size(), 61u);
        QCOMPARE(lines[0], std::string("typed 0"));
        QCOMPARE(lines[1], std::string("typed 12"));
    }

    void switchesPauseBetweenTheRightSteps() {
        struct Snapshot {
            bool timer, main, options, about;
        };
        std::vector<Snapshot> at;
        auto services = recordingServices(host, rec);
        services.Sleep = [&](unsigned ms) {
            QCOMPARE(ms, 50u);
            at.push_back({form->Timer1->Enabled(), !form->MainPanel->isHidden(), !form->OptionsPanel->isHidden(),
                          !form->AboutPanel->isHidden()});
        };
        openForm(services);
        options(true);
        click(form->BitBtn3); // timer running
        click(form->BitBtn1);
        click(form->AboutOkBtn);
        // There are four pauses: Options, its OK, About and About's OK. Starting the scan adds no
        // pause.
        QCOMPARE(at.size(), 4u);
        // Options: timer stopped first, then the pause, then the panels change.
        QVERIFY(!at[0].timer && at[0].main && !at[0].options);
        // Options OK: the pause comes before the panels change.
        QVERIFY(at[1].options && !at[1].main);
        // About: as with Options, the timer is already stopped and the main panel still shown when
        // the pause comes.
        QVERIFY(!at[2].timer && at[2].main && !at[2].about);
        // About OK: the About panel is already hidden, the main panel not yet shown, the timer still off.
        QVERIFY(!at[3].about && !at[3].main && !at[3].timer);
    }

    void optionsLoadFromTheFlagsAndOnlyOkStores() {
        click(form->BitBtn2);
        QVERIFY(!form->CheckBox1->isChecked());
        QVERIFY(form->CheckBox2->isChecked()); // beeping starts on
        QTest::mouseClick(form->CheckBox2, Qt::LeftButton, {}, QPoint(5, form->CheckBox2->height() / 2));
        QCOMPARE(form->ScanState.BeepOn, true); // nothing happens before OK
        click(form->BitBtn4);
        QCOMPARE(form->ScanState.BeepOn, false);

        // With beeping off a changed address is silent.
        click(form->BitBtn3);
        // A new address makes the second check differ from the first; both checks are logged, yet
        // with beeping off no beep is recorded.
        host.addresses = {{10, 0, 0, 9}};
        click(form->BitBtn3);
        QCOMPARE(rec.beeps, 0);
        QCOMPARE(checks(), 2);
    }

    // Only the timer's state is read here; nothing waits for time to pass.
    void timerStartsAFreshFullIntervalOnEnabling() {
        TTimer t;
        // A new timer is precise and disabled, and a disabled timer reports -1 as its remaining
        // time.
        QCOMPARE(t.TimerType(), Qt::PreciseTimer);
        t.SetInterval(5000);
        QVERIFY(!t.Enabled());
        QCOMPARE(t.RemainingTime(), -1);

        // Straight after enabling the whole interval lies ahead; half of it is left for a slow machine.
        t.SetEnabled(true);
        QVERIFY(t.Enabled());
        QCOMPARE(t.Interval(), 5000);
        const int fresh = t.RemainingTime();
        QVERIFY2(fresh > 2500 && fresh <= 5000, qPrintable(QString::number(fresh)));
        t.SetEnabled(true); // changes nothing: no fresh interval
        QVERIFY(t.Enabled());
        const int kept = t.RemainingTime();
        // The remaining time did not grow back, which shows that enabling an enabled timer did not
        // restart its interval.
        QVERIFY2(kept >= 0 && kept <= fresh, qPrintable(QStringLiteral("%1 after %2").arg(kept).arg(fresh)));

        t.SetEnabled(false);
        QVERIFY(!t.Enabled());
        QCOMPARE(t.RemainingTime(), -1);
        t.SetEnabled(true);
        QCOMPARE(t.Interval(), 5000);
        QVERIFY(t.RemainingTime() > 2500);

        // A timer that is due at once ticks at the next turn of the event loop, and no more once disabled.
        QSignalSpy ticks(&t, &TTimer::OnTimer);
        // Setting the interval to 0 on an enabled timer makes it due at once.
        t.SetInterval(0);
        QCoreApplication::processEvents();
        QVERIFY(ticks.count() >= 1);
        t.SetEnabled(false);
        QCOMPARE(t.RemainingTime(), -1);
        const int count = ticks.count();
        QCoreApplication::processEvents();
        // No tick arrives after disabling, even though the event loop has turned.
        QCOMPARE(ticks.count(), count);
    }

    void linkTurnsFuchsiaAndOpensThePageOnEveryPress_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("shellResult");
        QTest::addColumn<int>("entries");
        // The fake shell result decides the outcome: with 31 or 2 each press logs one entry, so
        // two presses give 2 entries; with 33 the page counts as opened and nothing is logged.
        QTest::newRow("left, no handler") << Qt::LeftButton << 31 << 2;
        QTest::newRow("right, no handler") << Qt::RightButton << 2 << 2;
        QTest::newRow("middle, no handler") << Qt::MiddleButton << 31 << 2;
        QTest::newRow("left, page opened") << Qt::LeftButton << 33 << 0;
    }
    void linkTurnsFuchsiaAndOpensThePageOnEveryPress() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, shellResult);
        QFETCH(int, entries);
        rec.shellResult = shellResult;
        click(form->BitBtn1);
        // The link is blue before any press and turns fuchsia on the first press of any mouse
        // button.
        QCOMPARE(form->Label7->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QTest::mousePress(form->Label7, button);
        QCOMPARE(form->Label7->palette().color(QPalette::WindowText), QColor(255, 0, 255));
        QTest::mousePress(form->Label7, button);
        QCOMPARE(rec.shellCalls.size(), 2u);
        for (const auto& call : rec.shellCalls) {
            // Every call is made with the window's native id as its owner, no parameters and no
            // directory.
            QCOMPARE(call.owner, reinterpret_cast<void*>(form->winId()));
            QCOMPARE(call.operation, std::string("open"));
            QCOMPARE(call.file, std::string(wenlo::ProductMakerPage));
            QVERIFY(call.nullParameters && call.nullDirectory);
            QCOMPARE(call.show, 9);
        }
        // A page that no handler opened is said in the log, with its address, at each press.
        const auto lines = logLines(*form);
        QCOMPARE(static_cast<int>(lines.size()), entries);
        for (const std::string& line : lines) {
            // The time part may end with AM or PM or not, so the pattern matches both 12-hour and
            // 24-hour clocks.
            QVERIFY2(QString::fromStdString(line).contains(
                         QRegularExpression("^\\d+/\\d+/\\d+ \\d+:\\d\\d:\\d\\d( [AP]M)?: The web page ")),
                     line.c_str());
            QVERIFY2(line.find(std::string(wenlo::ProductMakerPage) + " could not be opened.") != std::string::npos,
                     line.c_str());
        }
        // The colour stays after leaving and coming back.
        click(form->AboutOkBtn);
        click(form->BitBtn1);
        QCOMPARE(form->Label7->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    }

    void keyboardOperation() {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Memo1->setFocus();
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            // Tab order from the log runs through BitBtn1, BitBtn2 and BitBtn3, in that order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"BitBtn1", "BitBtn2", "BitBtn3"}));

        // Space and Return on the focused Start button each run one check.
        QTest::keyClick(form->BitBtn3, Qt::Key_Space);
        QCOMPARE(checks(), 1);
        QTest::keyClick(form->BitBtn3, Qt::Key_Return);
        QCOMPARE(checks(), 2);

        // Enter on Options opens it with the focus inside; Space ticks a box; Enter on OK goes back.
        form->BitBtn2->setFocus();
        // Key_Enter, the keypad key, is used here, while the other presses use Return.
        QTest::keyClick(form->BitBtn2, Qt::Key_Enter);
        QVERIFY(form->OptionsPanel->isAncestorOf(QApplication::focusWidget()));
        form->CheckBox1->setFocus();
        QTest::keyClick(form->CheckBox1, Qt::Key_Space);
        QVERIFY(form->CheckBox1->isChecked());
        QTest::keyClick(form->BitBtn4, Qt::Key_Return);
        QVERIFY(!form->MainPanel->isHidden());
        QVERIFY(form->MainPanel->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(form->BitBtn3->text(), QStringLiteral("START Scan"));

        form->BitBtn1->setFocus();
        QTest::keyClick(form->BitBtn1, Qt::Key_Space);
        // Pressing the About button moves the focus to its OK button, so the keyboard user can
        // leave the About panel at once.
        QCOMPARE(QApplication::focusWidget(), form->AboutOkBtn);
        QTest::keyClick(form->AboutOkBtn, Qt::Key_Space);
        QVERIFY(form->MainPanel->isAncestorOf(QApplication::focusWidget()));
    }
};

QTEST_MAIN(UiTest)
#include "test_ui.moc"
