// The behaviour table (tests/behaviour) on the Qt window: a person's clicks, keys, ticks and scheme
// changes on the real widgets, read back as the screen shows it and as a screen reader hears it.
#include "behaviour/behaviour.h"
#include "fixtures/form_fixture.h"
#include "frontends/qt/application.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <stdexcept>
#include <utility>

using namespace wenlo;
using namespace wenlo::test;

namespace {

// What the accessibility layer was told: the name changes of the address (Label4) and its kind (Label5).
std::vector<std::string> announced;

// Installed as the accessibility update handler by QtPerson, it keeps only name changes on the
// objects named Label4 and Label5 and appends each new name to announced, which Heard() later
// drains.
void recordAnnouncement(QAccessibleEvent* event) {
    if (event->type() != QAccessible::NameChanged)
        return;
    QObject* o = event->object();
    if (!o || (o->objectName() != QLatin1String("Label4") && o->objectName() != QLatin1String("Label5")))
        return;
    if (QAccessibleInterface* a = event->accessibleInterface())
        announced.push_back(a->text(QAccessible::Name).toStdString());
}

// Drops the alpha byte so colours compare by red, green and blue alone: opaque 0xFFFF0000 becomes
// 0xFF0000.
std::uint32_t rgb(const QColor& c) {
    return c.rgb() & 0xFFFFFF;
}

// Reads each message box of the application as it is shown and presses its OK, as the person does.
class ErrorBoxReader : public QObject {
public:
    // One entry per box shown, as "title: text", in the order shown; ErrorBoxes() takes and
    // empties it.
    std::vector<std::string> read;

protected:
    // Installed on the whole application, so it sees every object's events; it always returns
    // false, so the box still shows and gets the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            read.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
            // Once the box's own loop runs.
            QTimer::singleShot(0, box, [box] {
                // A box without an OK button is closed by reject instead, so no box is ever left
                // waiting.
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->reject();
            });
        }
        return false;
    }
};

// Carries out the behaviour table's steps on the real form from FormFixture, and reads back what
// the widgets, the accessibility layer and the recording services show.
class QtPerson : public Person, public FormFixture {
public:
    // The order matters: the Sleep hook is set before the form gets its services, the box filter
    // is installed before any box can show, the window is active before keys are sent, and
    // announced is cleared last so names set while opening are not heard.
    QtPerson() {
        Services services = recordingServices(host, rec);
        services.Sleep = [this](unsigned milliseconds) {
            // A message left by FailNextPause makes only the next pause throw, because
            // std::exchange empties it as it is thrown.
            if (!pauseFailure_.empty())
                throw std::runtime_error(std::exchange(pauseFailure_, {}));
            rec.sleeps.push_back(milliseconds);
        };
        openForm(std::move(services));
        QApplication::instance()->installEventFilter(&errorBoxes_);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QAccessible::setActive(true);
        QAccessible::installUpdateHandler(recordAnnouncement);
        announced.clear();
    }
    // The filter and handler are removed before the form goes, so its teardown records nothing,
    // and the palette is reset so one row's scheme does not carry into the next.
    ~QtPerson() override {
        QApplication::instance()->removeEventFilter(&errorBoxes_);
        QAccessible::installUpdateHandler(nullptr);
        form.reset();
        QApplication::setPalette(QPalette());
    }

    QWidget* w(ControlId id) { return form->Control(id); }
    // Lets queued events run, then flushes Memo1, so each read that follows sees the log after the
    // step.
    void settle() {
        QCoreApplication::processEvents();
        form->Memo1->Flush();
    }

    FakeHost& Host() override { return host; }
    void Click(ControlId id) override {
        // Clicks 6 pixels in from the left edge at half height, e.g. (6, 10) on a control 20
        // pixels tall.
        QTest::mouseClick(w(id), Qt::LeftButton, {}, QPoint(6, w(id)->height() / 2));
        settle();
    }
    void Press(Key key) override {
        // Keys go to whichever widget has focus, as a person's would; with none, QVERIFY fails and
        // returns at once.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        switch (key) {
        case Key::Enter:
            QTest::keyClick(target, Qt::Key_Return);
            break;
        case Key::Space:
            QTest::keyClick(target, Qt::Key_Space);
            break;
        case Key::Tab:
            QTest::keyClick(target, Qt::Key_Tab);
            break;
        case Key::BackTab:
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case Key::Escape:
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        }
        settle();
    }
    void Tick() override {
        // A disabled timer's tick does nothing, as a stopped timer would not fire.
        if (form->Timer1->Enabled())
            emit form->Timer1->OnTimer();
        settle();
    }
    void SetScheme(Scheme scheme) override {
        // The face colour goes to the window, button and text-field backgrounds, and the text
        // colour to each matching foreground role.
        const SchemeColours& c = scheme == Scheme::Dark ? kDarkScheme : kLightScheme;
        QPalette p = QApplication::palette();
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            p.setColor(role, QColor::fromRgb(c.face));
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(role, QColor::fromRgb(c.text));
        p.setColor(QPalette::Link, QColor::fromRgb(c.link));
        QApplication::setPalette(p);
        settle();
    }
    void SwitchAwayAndBack() override {
        // A throwaway top-level window takes activation and hands it back to the form; it is
        // destroyed when the method returns.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        settle();
    }
    void ScrollLogTo(int line) override {
        // Settles first so the whole log is in place, and the scroll bar's range is full, before
        // its value is set.
        settle();
        form->Memo1->verticalScrollBar()->setValue(line);
    }
    // Selects the first occurrence of part in block number line: for "Copied 3 files" and "3
    // files", at is 7 and the selection runs from block.position() + 7 to + 14.
    void SelectInLog(int line, const std::string& part) override {
        settle();
        const QTextBlock block = form->Memo1->document()->findBlockByNumber(line);
        const int at = static_cast<int>(block.text().indexOf(QString::fromStdString(part)));
        QVERIFY(at >= 0);
        QTextCursor c(form->Memo1->document());
        c.setPosition(block.position() + at);
        c.setPosition(block.position() + at + static_cast<int>(part.size()), QTextCursor::KeepAnchor);
        form->Memo1->setTextCursor(c);
    }
    void CopyAllOf(ControlId id) override {
        // The clipboard is emptied first, so a copy that did nothing reads back as empty rather
        // than as older text.
        QGuiApplication::clipboard()->clear();
        w(id)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w(id), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w(id), Qt::Key_C, Qt::ControlModifier);
    }

    ControlId Focused() override {
        // Scans every control id in order; when none holds focus the answer is Form.
        for (int i = 0; i < ControlCount; ++i) {
            if (w(ControlId(i)) == QApplication::focusWidget())
                return ControlId(i);
        }
        return ControlId::Form;
    }
    ControlId ShownPanel() override {
        // The first of the three panels that is both visible and enabled; none gives Form.
        for (ControlId id : {ControlId::MainPanel, ControlId::OptionsPanel, ControlId::AboutPanel}) {
            if (w(id)->isVisible() && w(id)->isEnabled())
                return id;
        }
        return ControlId::Form;
    }
    std::string ShownText(ControlId id) override {
        // Labels and buttons give their text; any other widget gives an empty string.
        if (auto* label = qobject_cast<QLabel*>(w(id)))
            return label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(w(id)))
            return button->text().toStdString();
        return {};
    }
    std::string Tooltip(ControlId id) override { return w(id)->toolTip().toStdString(); }
    std::string Clipboard() override { return QGuiApplication::clipboard()->text().toStdString(); }
    std::string AccessibleName(ControlId id) override {
        return QAccessible::queryAccessibleInterface(w(id))->text(QAccessible::Name).toStdString();
    }
    std::string AccessibleRole(ControlId id) override {
        // Only four roles get a word; every other role reads as "other".
        switch (QAccessible::queryAccessibleInterface(w(id))->role()) {
        case QAccessible::Link:
            return "link";
        case QAccessible::Grouping:
            return "grouping";
        case QAccessible::StaticText:
            return "text";
        case QAccessible::Button:
            return "button";
        default:
            return "other";
        }
    }
    std::string LabelledBy(ControlId id) override {
        // The name of the first widget that labels this one, or empty when nothing does.
        const auto labels = QAccessible::queryAccessibleInterface(w(id))->relations(QAccessible::Label);
        return labels.isEmpty() ? std::string() : labels.first().first->text(QAccessible::Name).toStdString();
    }
    bool ShowsFocusCue(ControlId id) override {
        // Compares the control as drawn now with the same control unfocused, so it should hold
        // focus when called; focus is given back afterwards.
        QWidget* control = w(id);
        const QImage focused = control->grab().toImage();
        control->clearFocus();
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        return focused != plain;
    }
    std::vector<std::string> Heard() override {
        settle();
        // Returns the names heard since the last call and starts the list afresh.
        return std::exchange(announced, {});
    }
    std::string LogTopLine() override {
        settle();
        // The line at the viewport's top-left corner, i.e. the first one shown after scrolling.
        return form->Memo1->cursorForPosition(QPoint(1, 1)).block().text().toStdString();
    }
    std::string LogSelection() override { return form->Memo1->textCursor().selectedText().toStdString(); }
    bool LogShowsSelection() override {
        settle();
        // Any pixel matching the active highlight colour, alpha ignored, counts as a selection
        // shown; each row is read as 32-bit RGB after the conversion.
        const QRgb highlight = form->Memo1->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        const QImage shown = form->Memo1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if ((row[x] | 0xFF000000u) == (highlight | 0xFF000000u))
                    return true;
            }
        }
        return false;
    }
    std::uint32_t TextColour(ControlId id) override { return rgb(w(id)->palette().color(QPalette::WindowText)); }
    std::uint32_t FaceColour(ControlId id) override { return rgb(w(id)->palette().color(QPalette::Window)); }
    std::vector<std::string> Opened() override {
        std::vector<std::string> files;
        // Every file given to the shell so far, in call order; unlike Heard(), nothing is cleared.
        for (const auto& call : rec.shellCalls)
            files.push_back(call.file);
        return files;
    }
    int Beeps() override {
        settle();
        // Beeps since the previous call: with rec.beeps at 5 and beepsHeard_ at 3 it returns 2 and
        // remembers 5.
        return rec.beeps - std::exchange(beepsHeard_, rec.beeps);
    }
    std::vector<std::string> LogLines() override {
        settle();
        return logLines(*form);
    }
    void FailNextPause(const std::string& message) override { pauseFailure_ = message; }
    bool Ticked(ControlId id) override { return static_cast<QAbstractButton*>(w(id))->isChecked(); }
    std::vector<std::string> ErrorBoxes() override {
        settle();
        return std::exchange(errorBoxes_.read, {});
    }

private:
    // Empty means no pause failure is waiting.
    std::string pauseFailure_;
    // Kept as a member so the installed filter stays alive until the destructor removes it.
    ErrorBoxReader errorBoxes_;
    int beepsHeard_ = 0;
};

} // namespace

class BehaviourTest : public QObject {
    Q_OBJECT

private slots:
    // One test row per behaviour row, named after it and carrying its index.
    void everyRow_data() {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < BehaviourRows().size(); ++i)
            QTest::newRow(BehaviourRows()[i].name) << static_cast<int>(i);
    }
    void everyRow() {
        QFETCH(int, row);
        // A fresh person, and so a fresh window, records and palette, for every row; all faults
        // are joined one per line into the failure message.
        QtPerson person;
        const std::vector<std::string> faults = RunRow(BehaviourRows()[static_cast<std::size_t>(row)], person);
        QString all;
        for (const std::string& f : faults)
            all += QString::fromStdString(f) + QLatin1Char('\n');
        QVERIFY2(faults.empty(), qPrintable(all));
    }
};

int main(int argc, char** argv) {
    // The application object as the program makes it, which shows the error box for an error in a handler.
    TApplication app(argc, argv);
    BehaviourTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_behaviour.moc"
