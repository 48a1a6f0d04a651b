// The front end as a desktop user and a screen reader meet it: the application's id, the link, the host
// line in its fixed box, copying the two blue lines, a log that keeps the reader's place, and frames
// that stay whole at the scale factor this run was started with (QT_SCALE_FACTOR).
#include "fixtures/form_fixture.h"
#include "frontends/qt/application.h"
#include "frontends/qt/desktop.h"
#include "log/eventlog.h"
#include "ui/about.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTextBlock>

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <optional>

using namespace wenlo;
using namespace wenlo::test;

namespace {

// The text of the first line in the log's view.
QString topLine(const TMemo* memo) {
    return memo->cursorForPosition(QPoint(1, 1)).block().text();
}

// The colours met going inward from a side of a widget's device rectangle in the window's picture, at
// the middle of that side, and the share of that side's outermost pixels that have the first colour.
struct Edge {
    QList<QRgb> inward;
    double outerShare;
};

Edge edgeOf(const QImage& picture, const QRectF& device, Qt::Edge side, int depth) {
    const QRect r(QPoint(qCeil(device.left() - 0.01), qCeil(device.top() - 0.01)),
                  QPoint(qFloor(device.right() + 0.01) - 1, qFloor(device.bottom() + 0.01) - 1));
    auto at = [&](int along, int in) {
        switch (side) {
        case Qt::LeftEdge:
            return picture.pixel(r.left() + in, along);
        case Qt::RightEdge:
            return picture.pixel(r.right() - in, along);
        case Qt::TopEdge:
            return picture.pixel(along, r.top() + in);
        case Qt::BottomEdge:
            break;
        }
        return picture.pixel(along, r.bottom() - in);
    };
    const bool vertical = side == Qt::LeftEdge || side == Qt::RightEdge;
    const int from = (vertical ? r.top() : r.left()) + depth, to = (vertical ? r.bottom() : r.right()) - depth;
    Edge e;
    for (int in = 0; in < depth; ++in)
        e.inward << at((from + to) / 2, in);
    int same = 0;
    for (int along = from; along <= to; ++along)
        same += at(along, 0) == e.inward.front();
    e.outerShare = double(same) / (to - from + 1);
    return e;
}

// A stand-in for the desktop's opener in dir: a shell script of the given body.
QString writeOpener(const QTemporaryDir& dir, const QString& body) {
    const QString path = dir.filePath("opener");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class DesktopTest : public QObject, FormFixture {
    Q_OBJECT

private slots:
    void init() { openForm(); }
    void cleanup() { form.reset(); }

    void applicationNamesItsDesktopEntry() {
        QCOMPARE(QGuiApplication::desktopFileName(), QString("io.github.wenlo.Wenlo"));
        // The X11 window class is the application's name.
        QCOMPARE(QCoreApplication::applicationName(), QString("io.github.wenlo.Wenlo"));
        QCOMPARE(form->windowTitle(), QString("Wenlo1"));
    }

    void hostLineShortensTheNameNotTheAddress_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short name") << "office-pc" << false;
        QTest::newRow("63 characters") << QString(63, 'w') << true;
        QTest::newRow("63 characters, dotted") << QString("a%1.example.org").arg(QString(47, 'b')) << true;
    }
    void hostLineShortensTheNameNotTheAddress() {
        QFETCH(QString, name);
        QFETCH(bool, shortened);
        const QString line = name + ": 192.168.100.200";
        const QRect box = form->Label4->geometry();
        form->SetHostLine(line.toStdString());
        const QString shown = form->Label4->text();
        QCOMPARE(form->Label4->geometry(), box);
        QVERIFY2(shown.endsWith(": 192.168.100.200"), qPrintable(shown));
        QVERIFY2(form->Label4->fontMetrics().horizontalAdvance(shown) <= form->Label4->contentsRect().width(),
                 qPrintable(shown));
        QCOMPARE(shown == line, !shortened);
        if (shortened)
            QVERIFY(shown.contains(QChar(0x2026)));
        QCOMPARE(form->Label4->toolTip(), line);
        QCOMPARE(form->Label4->accessibleName(), line);
    }

    // The name loses whole characters: cut inside "Ш" it would show U+FFFD, which in this font is narrower,
    // and would fit a room that the whole character does not.
    void hostLineLosesWholeCharactersOnly() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(200);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
        form->Label4->setFont(font);
        const QFontMetrics metrics(font);
        const QString wide = QString::fromUtf8("\u0428"), tail = QStringLiteral("\u2026: 192.168.1.20");
        // Room for the name with one "Ш" and a broken one, not for two whole ones (nor for the whole line):
        // half way between the two.
        const int broken = metrics.horizontalAdvance("office-" + wide + QChar(0xFFFD) + tail);
        const int whole = metrics.horizontalAdvance("office-" + wide + wide + tail);
        QVERIFY2(whole - broken >= 4, "U+FFFD is not narrower than the character in this font");
        form->Label4->resize((broken + whole) / 2 + 1, form->Label4->height());
        form->SetHostLine(("office-" + wide.repeated(4) + ": 192.168.1.20").toStdString());
        QCOMPARE(form->Label4->text(), "office-" + wide + tail);
    }

    void blueLinesCanBeSelectedAndCopied_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("host line, mouse") << "Label4" << false;
        QTest::newRow("host line, keyboard") << "Label4" << true;
        QTest::newRow("comment, mouse") << "Label5" << false;
        QTest::newRow("comment, keyboard") << "Label5" << true;
    }
    void blueLinesCanBeSelectedAndCopied() {
        QFETCH(QString, label);
        QFETCH(bool, keyboard);
        form->SetHostLine("office-pc: 192.168.1.20");
        form->SetComment("Probably Grey (LAN)");
        auto* l = form->findChild<TLabel*>(label);
        QVERIFY(l);
        QGuiApplication::clipboard()->clear();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        if (keyboard) {
            // Tab reaches the line; the keyboard selects and copies it.
            QWidget* w = form->Memo1;
            w->setFocus();
            for (int i = 0; i < 20 && QApplication::focusWidget() != l; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), l);
            QTest::keyClick(l, Qt::Key_Home);
            QTest::keyClick(l, Qt::Key_End, Qt::ShiftModifier);
        } else {
            const int y = l->height() / 2;
            QTest::mousePress(l, Qt::LeftButton, {}, QPoint(1, y));
            QTest::mouseMove(l, QPoint(l->width() - 2, y));
            QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(l->width() - 2, y));
        }
        QCOMPARE(l->selectedText(), l->text());
        QTest::keyClick(l, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), l->text());
    }

    void linkIsALinkForKeyboardAndScreenReader() {
        rec.shellResult = 33;
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        TLabel* link = form->Label7;
        QCOMPARE(link->toolTip(), QString(MakerPageAddress));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Link);
        QCOMPARE(a->text(QAccessible::Name), link->text());
        QCOMPARE(a->text(QAccessible::Description), QString(MakerPageAddress));
        QVERIFY(a->state().focusable);
        QCOMPARE(a->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->AboutOkBtn->setFocus();
        QTest::keyClick(form->AboutOkBtn, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), link);
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Space);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(rec.shellCalls.size(), 3u);
        for (const auto& call : rec.shellCalls)
            QCOMPARE(call.file, std::string(MakerPageAddress));
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    }

    // The desktop's opener, stood in for by a script: what it is handed and what its exit status means.
    void openerVerdict_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("expected");
        QTest::newRow("opened (0)") << "exit 0" << 33;
        QTest::newRow("no method available (3)") << "exit 3" << 31;
        QTest::newRow("action failed (4)") << "exit 4" << 31;
        QTest::newRow("killed") << "kill -9 $$" << 31;
        QTest::newRow("no such program") << QString() << 2;
    }
    void openerVerdict() {
        QFETCH(QString, script);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString opener = script.isEmpty()
                                   ? dir.filePath("no-opener")
                                   : writeOpener(dir, "printf %s \"$1\" > \"$(dirname \"$0\")/argument\"\n" + script);
        std::optional<std::intptr_t> verdict;
        int calls = 0;
        OpenWithOpener(opener, "https://example.org/a%20b?x=1", nullptr, [&](std::intptr_t r) {
            verdict = r;
            ++calls;
        });
        QTRY_VERIFY_WITH_TIMEOUT(verdict.has_value(), 60000);
        QCOMPARE(int(*verdict), expected);
        if (!script.isEmpty())
            QCOMPARE(readFile(dir.filePath("argument")), QString("https://example.org/a%20b?x=1"));
        // The process object goes once its verdict is given (nothing is left for the leak checker).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(calls, 1);
        // An address that is not absolute is not handed to the opener.
        verdict.reset();
        OpenWithOpener(opener, "example.org", nullptr, [&](std::intptr_t r) { verdict = r; });
        QCOMPARE(verdict, std::optional<std::intptr_t>(2));
    }

    // The link's press returns while the opener still runs; its failure is written when the opener ends,
    // and a window closed meanwhile neither waits for the opener nor stops it.
    void linkNeverWaitsForTheOpener() {
        QTemporaryDir dir;
        const QByteArray gate = QFile::encodeName(dir.filePath("gate"));
        QVERIFY(::mkfifo(gate.constData(), 0600) == 0);
        const QString opener =
            writeOpener(dir, "echo $$ > \"$(dirname \"$0\")/running\"\nread line < \"$(dirname \"$0\")/gate\"\n"
                             "touch \"$(dirname \"$0\")/released\"\nexit 4");
        for (const bool closeFirst : {false, true}) {
            QFile::remove(dir.filePath("running"));
            QFile::remove(dir.filePath("released"));
            Services services = recordingServices(host, rec);
            services.openAddress = QtServices(opener).openAddress;
            openForm(std::move(services));
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            QTest::mousePress(form->Label7, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("running")), 60000);
            // The opener waits at its gate; the window goes on meanwhile.
            QCOMPARE(form->Memo1->LineCount(), 0);
            QTest::mouseClick(form->AboutOkBtn, Qt::LeftButton);
            QVERIFY(form->MainPanel->isVisible());
            if (closeFirst)
                form.reset();
            QFile release(QFile::decodeName(gate));
            QVERIFY(release.open(QIODevice::WriteOnly));
            release.write("go\n");
            release.close();
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("released")), 60000);
            if (closeFirst) {
                // The program collects the opener's end, which then reaches no window.
                const pid_t pid = readFile(dir.filePath("running")).trimmed().toInt();
                QVERIFY(pid > 0);
                QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 60000);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                continue;
            }
            QTRY_COMPARE_WITH_TIMEOUT(form->Memo1->LineCount(), 1, 60000);
            QVERIFY2(
                form->Memo1->Line(0).endsWith(QString(": The web page %1 could not be opened.").arg(MakerPageAddress)),
                qPrintable(form->Memo1->Line(0)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void windowAndPanelsAreNamedForScreenReaders() {
        QAccessibleInterface* w = QAccessible::queryAccessibleInterface(form.get());
        QCOMPARE(w->role(), QAccessible::Window);
        QCOMPARE(w->text(QAccessible::Name), QString("Wenlo1"));
        const QList<std::pair<QWidget*, QString>> panels = {
            {form->MainPanel, "Main"}, {form->OptionsPanel, "Options"}, {form->AboutPanel, "About"}};
        for (const auto& [panel, name] : panels) {
            QAccessibleInterface* p = QAccessible::queryAccessibleInterface(panel);
            QCOMPARE(p->role(), QAccessible::Grouping);
            QCOMPARE(p->text(QAccessible::Name), name);
        }
        QAccessibleInterface* log = QAccessible::queryAccessibleInterface(form->Memo1);
        QCOMPARE(log->text(QAccessible::Name), QString("Log"));
        const auto labelledBy = log->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.front().first->object(), form->Label3);
    }

    // Scrolled up, the reader keeps the same first line in view and the same selection while entries are
    // added and old lines trimmed; at the end, the view follows.
    void logKeepsTheReadersPlace_data() {
        QTest::addColumn<int>("scrollTo"); // -1: the end
        QTest::addColumn<int>("selectLine");
        QTest::newRow("following the end") << -1 << -1;
        QTest::newRow("scrolled up, below the trimmed lines") << 30 << 40;
        QTest::newRow("scrolled up into the trimmed lines") << 5 << 40;
        QTest::newRow("at the end, the last line selected") << -1 << 69;
    }
    void logKeepsTheReadersPlace() {
        QFETCH(int, scrollTo);
        QFETCH(int, selectLine);
        TMemo* memo = form->Memo1;
        for (int i = 0; i < 70; ++i)
            memo->AddLine(QString("line %1").arg(i));
        memo->Flush();
        QScrollBar* bar = memo->verticalScrollBar();
        bar->setValue(scrollTo < 0 ? bar->maximum() : scrollTo);
        QString selected;
        if (selectLine >= 0) {
            QTextCursor c(memo->document()->findBlockByNumber(selectLine));
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            memo->setTextCursor(c);
            selected = c.selectedText();
            bar->setValue(scrollTo < 0 ? bar->maximum() : scrollTo);
        }
        const QString top = topLine(memo);

        // Each entry trims once the log holds more than 70 lines.
        for (int i = 0; i < 3; ++i) {
            LogEvent(form->MakeContext(), "entry " + std::to_string(i));
            LogLine(*form, "plain");
            memo->Flush();
        }
        QVERIFY(memo->LineCount() < 70);
        if (scrollTo < 0) {
            QCOMPARE(bar->value(), bar->maximum());
            QCOMPARE(topLine(memo), memo->document()->findBlockByNumber(bar->maximum()).text());
        } else if (scrollTo >= 12) {
            QCOMPARE(topLine(memo), top);
        } else {
            // Its line was trimmed: the first line after the trimmed ones takes its place.
            QCOMPARE(bar->value(), 1);
        }
        QCOMPARE(memo->textCursor().selectedText(), selected);
    }

    void framesAreWholeOnEverySide_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QList<QRgb>>("topLeft");     // going inward from the top and the left side
        QTest::addColumn<QList<QRgb>>("bottomRight"); // going inward from the bottom and the right side
        const QPalette p = QApplication::palette();
        auto rgb = [&p](QPalette::ColorRole r) { return p.color(r).rgb(); };
        QTest::newRow("panel") << "MainPanel" << QList<QRgb>{rgb(QPalette::Light)} << QList<QRgb>{rgb(QPalette::Dark)};
        QTest::newRow("log") << "Memo1" << QList<QRgb>{rgb(QPalette::Dark), rgb(QPalette::Shadow)}
                             << QList<QRgb>{rgb(QPalette::Light), rgb(QPalette::Midlight)};
    }
    void framesAreWholeOnEverySide() {
        QFETCH(QString, control);
        QFETCH(QList<QRgb>, topLeft);
        QFETCH(QList<QRgb>, bottomRight);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* w = form->findChild<QWidget*>(control);
        const qreal dpr = form->devicePixelRatioF();
        const QImage picture = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF device(QPointF(w->mapTo(form.get(), QPoint(0, 0))) * dpr, QSizeF(w->size()) * dpr);
        // A bevel is one device pixel per whole step of the scale factor.
        const int step = std::max(1, int(std::floor(dpr + 0.01)));
        auto expected = [step](const QList<QRgb>& colours) {
            QList<QRgb> e;
            for (QRgb c : colours)
                for (int i = 0; i < step; ++i)
                    e << c;
            return e;
        };
        for (Qt::Edge side : {Qt::TopEdge, Qt::LeftEdge, Qt::BottomEdge, Qt::RightEdge}) {
            const bool first = side == Qt::TopEdge || side == Qt::LeftEdge;
            const QList<QRgb> want = expected(first ? topLeft : bottomRight);
            const Edge e = edgeOf(picture, device, side, int(want.size()));
            QCOMPARE(e.inward, want);
            QVERIFY2(e.outerShare > 0.97, qPrintable(QString("side %1: %2").arg(int(side)).arg(e.outerShare)));
        }
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    DesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
