#include "frontends/qt/application.h"
#include "fixtures/form_fixture.h"
#include "fixtures/must_run.h"
#include "frontends/qt/desktop.h"
#include "frontends/qt/pictures.h"

#include <QAccessible>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <QScopeGuard>

#include <stdexcept>
#include <vector>

using namespace wenlo;
using namespace wenlo::test;

namespace xpm {
#include "frontends/qt/resources/about.xpm"
#include "frontends/qt/resources/aboutok.xpm"
#include "frontends/qt/resources/ok20.xpm"
#include "frontends/qt/resources/options.xpm"
#include "frontends/qt/resources/start.xpm"
#include "frontends/qt/resources/wenlo.xpm"
} // namespace xpm

namespace {
// Converts a layout coordinate by the factor 96/120 = 0.8, which is the scale anyFontFits expects
// LayoutScale to give for Tahoma; for example 74 becomes qRound(59.2) = 59 and 16 becomes
// qRound(12.8) = 13.
int px(int layoutPixels) {
    return qRound(layoutPixels * 96.0 / 120.0);
}
// A default-constructed QColor is invalid; layout() takes that as a signal to compare with the
// window-text colour of the widget's application palette rather than with a fixed colour.
const QColor windowText; // invalid: the system's window-text colour

/// Qt's own options, put on the command line of this test's application object; none may act.
constexpr const char* kQtOptions[] = {"-qwindowtitle", "Hello", "-reverse", "-style", "windows"};
} // namespace

// Qt Test runs the private slots in the order they are declared, calling init before each one and
// cleanup after it; a slot with a _data twin runs once per row of that table.
class AppTest : public QObject, FormFixture {
    Q_OBJECT

private slots:
    void init() { openForm(); }
    void cleanup() { form.reset(); }

    // First of all: Qt gives -qwindowtitle's caption to the first window shown only.
    void commandLineOptionsDoNotAct() {
        // The -reverse option would have set a right-to-left direction, so both the application
        // and the form must still be left to right.
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(form->layoutDirection(), Qt::LeftToRight);
        QVERIFY(form->windowHandle());
        // The first window shown carries the form's own caption, not the "Hello" given with
        // -qwindowtitle.
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("Wenlo1"));
        // The style is compared without regard to case, since the style name may be reported in a
        // different case from the option's value.
        QVERIFY(QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0);
        // Of the line built in main, only one argument is left once the application object has
        // taken out the five Qt options.
        QCOMPARE(QCoreApplication::arguments().size(), 1);
    }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("sizesToCaption");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");

        const QColor blue(0, 0, 255), black(0, 0, 0);
        // Each row names a control and gives its expected class, parent object name and rectangle
        // in layout units, which layout() converts with px. It also gives whether the size follows
        // the size hint instead of the rectangle, the caption, the font points, bold, underline
        // and colour; enabled and shown default to true.
        auto row = [](const char* name, const char* kind, const char* parent, QRect r, bool autoSize,
                      const QString& caption, int points, bool bold, bool underline, QColor colour, bool enabled = true,
                      bool shown = true) {
            QTest::newRow(name) << QString(name) << QString(kind) << QString(parent) << r << autoSize << caption
                                << points << bold << underline << colour << enabled << shown;
        };
        row("Label1", "wenlo::TLabel", "Form3", {16, 16, 36, 24}, true, "IP: ", 12, true, false, black);
        row("Label2", "wenlo::TLabel", "Form3", {16, 46, 82, 21}, true, "Comment: ", 10, false, false, windowText);
        // The caption keeps its two blanks, because QCOMPARE checks the text exactly.
        row("Label4", "wenlo::TLabel", "Form3", {74, 16, 623, 24}, false, "Not  Defined", 12, true, false, blue);
        row("Label5", "wenlo::TLabel", "Form3", {16, 67, 716, 25}, false, "", 10, true, false, blue);
        // The Options panel is disabled and hidden at start, and so is the About panel further
        // down; the Main panel, which they overlap, is shown.
        row("OptionsPanel", "wenlo::TPanel", "Form3", {8, 88, 766, 207}, false, "", 8, false, false, windowText, false,
            false);
        row("BitBtn4", "wenlo::TBitBtn", "OptionsPanel", {328, 176, 75, 25}, false, "OK", 8, false, false, windowText);
        row("CheckBox1", "wenlo::TCheckBox", "OptionsPanel", {40, 32, 305, 41}, false, "Periodic tracking each 5 sec.",
            10, false, false, windowText);
        row("CheckBox2", "wenlo::TCheckBox", "OptionsPanel", {40, 79, 305, 26}, false, "Beep ON", 10, false, false,
            windowText);
        // This panel spans 777 by 213, wider than the Options panel's 766 by 207, although both
        // lie at x = 8.
        row("MainPanel", "wenlo::TPanel", "Form3", {8, 98, 777, 213}, false, "", 8, false, false, windowText);
        row("Label3", "wenlo::TLabel", "MainPanel", {11, 10, 25, 16}, true, "Log:", 8, false, false, windowText);
        row("Memo1", "wenlo::TMemo", "MainPanel", {16, 32, 625, 175}, false, "", 8, false, false, windowText);
        row("BitBtn1", "wenlo::TBitBtn", "MainPanel", {691, 172, 75, 25}, false, "About", 8, false, false, windowText);
        row("BitBtn2", "wenlo::TBitBtn", "MainPanel", {691, 141, 75, 25}, false, "Options", 8, false, false,
            windowText);
        row("BitBtn3", "wenlo::TBitBtn", "MainPanel", {647, 98, 119, 25}, false, "START", 8, false, false, windowText);
        row("AboutPanel", "wenlo::TPanel", "Form3", {8, 98, 766, 199}, false, "", 8, false, false, windowText, false,
            false);
        row("Label6", "wenlo::TLabel", "AboutPanel", {8, 15, 250, 21}, true, "Wenlo, version 1.01", 10, true, false,
            windowText);
        row("Label7", "wenlo::TLabel", "AboutPanel", {8, 169, 462, 21}, true,
            "Official Site Ormel for free download freshest version", 10, true, true, blue);
        row("Label8", "wenlo::TLabel", "AboutPanel", {7, 129, 665, 16}, true,
            "Installation/Deinstallation: This is portable version.  Just put the file into desirable location and "
            "delete it as you need.",
            8, false, false, windowText);
        row("AboutOkBtn", "wenlo::TBitBtn", "AboutPanel", {672, 168, 75, 25}, false, "OK", 8, false, false, windowText);
        row("StaticText1", "wenlo::TStaticText", "AboutPanel", {8, 42, 739, 55}, false,
            "  Function: Determines the current IP address of the   default  network adapter, as well as addresses "
            "and some characteristics of all the other adapters.   If the option of tracking is on, beeps when "
            "changing IP addresses.   It has a small event log.    The program is useful when configuring network "
            "programs.",
            8, false, false, windowText);
        // An empty caption with sizesToCaption set, so only its place and its size hint are
        // checked.
        row("StaticText2", "wenlo::TStaticText", "AboutPanel", {8, 103, 151, 20}, true, "", 8, false, false,
            windowText);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(bool, sizesToCaption);
        QFETCH(QString, caption);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(QColor, colour);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);

        // findChild searches all descendants by object name, so controls inside the panels are
        // found from the form.
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        // className is the most-derived registered class, namespace included, for example
        // "wenlo::TLabel".
        QCOMPARE(QString(w->metaObject()->className()), kind);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // Only the position is always converted from layout units: Label4's 74,16 must sit at
        // 59,13.
        QCOMPARE(w->pos(), QPoint(px(place.x()), px(place.y())));
        // For controls that size to their caption, the rectangle's width and height are not used;
        // the widget's size must equal its size hint.
        if (sizesToCaption)
            QCOMPARE(w->size(), w->sizeHint());
        else
            QCOMPARE(w->size(), QSize(px(place.width()), px(place.height())));
        // Only labels and buttons have a caption here; panels, the memo and the other controls
        // leave the text empty, which is why their rows expect "".
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        QCOMPARE(text, caption);
        QCOMPARE(w->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(w->font().pointSize(), points);
        QCOMPARE(w->font().bold(), bold);
        QCOMPARE(w->font().underline(), underline);
        // An invalid colour in the row means the widget must show the window-text colour that the
        // application palette gives that widget.
        QCOMPARE(w->palette().color(QPalette::Active, QPalette::WindowText),
                 colour.isValid() ? colour : QApplication::palette(w).color(QPalette::Active, QPalette::WindowText));
        // isEnabledTo(parent) looks only at the widget's own state, so BitBtn4 counts as enabled
        // even though the Options panel around it is disabled.
        QCOMPARE(w->isEnabledTo(w->parentWidget()), enabled);
        // isHidden reads the widget's own hidden flag, not whether an ancestor is shown, so the
        // controls of the hidden panels are expected shown.
        QCOMPARE(!w->isHidden(), shown);
        // (An empty line is named by its label instead.)
        if ((qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) && !caption.isEmpty()) {
            // For each non-empty caption, the accessible name that assistive tools read must be
            // that caption.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), caption);
        }
    }

    void windowAndSettings() {
        QCOMPARE(form->objectName(), QStringLiteral("Form3"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Wenlo1"));
        // 794 by 316 layout units at the 0.8 factor gives 635 by 253 pixels (qRound of 635.2 and
        // 252.8).
        QCOMPARE(form->size(), QSize(px(794), px(316)));
        // Sizeable with the platform's defaults: no least size of the window's own.
        QCOMPARE(form->minimumSize(), QSize(0, 0));
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pointSize(), 8);
        // The program's drawn icon, at the small sizes of the installed theme icons (the large ones come
        // from the theme), each picture as large as its size.
        const QIcon icon = form->windowIcon();
        // The exact list, in this order: another size, or the same sizes in another order, fails
        // the comparison.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
        for (const QSize& size : icon.availableSizes()) {
            const QImage picture = icon.pixmap(size).toImage();
            QCOMPARE(picture.size(), size);
            // The rendered icon file of that size, as Qt's own reader reads it, pixel for pixel (both as
            // pictures of the display, which keep their pixels premultiplied).
            const QImage file(
                QStringLiteral(WENLO_ICON_FOLDERS "/%1x%1/apps/io.github.wenlo.Wenlo.png").arg(size.width()));
            QCOMPARE(file.size(), size);
            // The file is passed through QPixmap::fromImage so that both images have the display's
            // pixel format before they are compared.
            QCOMPARE(picture, QPixmap::fromImage(file).toImage());
            // Drawn, not blank: some pixels are opaque and some transparent (the round icon's corners).
            QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
            QCOMPARE(picture.pixelColor(size.width() / 2, size.height() / 2).alpha(), 255);
            // The small ones are drawn for their size on its pixel grid, not reduced: no pixel half covered.
            if (size.width() <= 24) {
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const int alpha = picture.pixelColor(x, y).alpha();
                        QVERIFY2(alpha == 0 || alpha == 255,
                                 qPrintable(QStringLiteral("%1 px icon, pixel %2,%3").arg(size.width()).arg(x).arg(y)));
                    }
            }
        }
        // The maximize button is asked for explicitly among the window flags.
        QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);

        // The log memo keeps long lines whole, with both scroll bars always shown, stays editable
        // and starts with no lines.
        QCOMPARE(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!form->Memo1->isReadOnly());
        QCOMPARE(form->Memo1->LineCount(), 0);
        QVERIFY(form->StaticText1->wordWrap());
        QVERIFY(!form->Label4->wordWrap());
        QVERIFY(!form->CheckBox1->isChecked());
        QVERIFY(!form->CheckBox2->isChecked());
        // The tracking timer starts off, with a 5000 ms interval, matching the five seconds in
        // CheckBox1's caption.
        QVERIFY(!form->Timer1->Enabled());
        QCOMPARE(form->Timer1->Interval(), 5000);
        QCOMPARE(form->Timer1->objectName(), QStringLiteral("Timer1"));
        // Each of the five buttons must carry a picture, and a failure names the button.
        for (TBitBtn* b : {form->BitBtn1, form->BitBtn2, form->BitBtn3, form->BitBtn4, form->AboutOkBtn})
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        // The strip's second picture is the disabled one.
        const QIcon start = form->BitBtn3->icon();
        // The 16 px Normal and Disabled pixmaps must differ; if they were equal, the disabled
        // picture would not have been taken from the strip.
        QVERIFY(start.pixmap(16, QIcon::Normal).toImage() != start.pixmap(16, QIcon::Disabled).toImage());
        // 22 controls with their names.
        int named = 0;
        // findChildren is recursive and leaves out the form itself, and Qt's internal objects are
        // skipped by their qt_ prefix. The 21 controls of the layout table and Timer1 make 22.
        for (QObject* o : form->findChildren<QObject*>())
            named += o->objectName().isEmpty() || o->objectName().startsWith("qt_") ? 0 : 1;
        QCOMPARE(named, 22);
    }

    // Each row pairs the key that Picture takes with the XPM array built in from the same resource
    // file, included inside the xpm namespace.
    void picturesReadAsQtReadsThem_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<const char* const*>("picture");
        QTest::newRow("about") << QByteArray("about") << static_cast<const char* const*>(xpm::about);
        QTest::newRow("aboutok") << QByteArray("aboutok") << static_cast<const char* const*>(xpm::aboutok);
        QTest::newRow("ok20") << QByteArray("ok20") << static_cast<const char* const*>(xpm::ok20);
        QTest::newRow("options") << QByteArray("options") << static_cast<const char* const*>(xpm::options);
        QTest::newRow("start") << QByteArray("start") << static_cast<const char* const*>(xpm::start);
        QTest::newRow("wenlo") << QByteArray("wenlo") << static_cast<const char* const*>(xpm::wenlo);
    }
    void picturesReadAsQtReadsThem() {
        // The window reads its buttons' pictures itself; every pixel as Qt's XPM reader gives it.
        QFETCH(QByteArray, key);
        QFETCH(const char* const*, picture);
        const QImage ours = Picture(key.constData()).toImage();
        QVERIFY(!ours.isNull());
        // QPixmap built from a const char* const* array is Qt's own XPM reading, and every pixel
        // of the two images must match.
        QCOMPARE(ours, QPixmap(picture).toImage());
    }

    void applicationFontStaysTheDesktops() {
        // Making the window leaves the application's font (menus, message boxes) as it found it...
        form.reset();
        const QFont desktops = QGuiApplication::font();
        openForm();
        QCOMPARE(QGuiApplication::font(), desktops);
        // The form keeps its own font (Tahoma 8), which must differ from the application's.
        QVERIFY(QGuiApplication::font() != form->font());
        // ...and when the desktop's theme changes, the application takes the desktop's font again.
        QGuiApplication::setFont(form->font());
        QEvent themeChange(QEvent::ThemeChange);
        // The theme change is sent to the form directly; afterwards the application font must be
        // the platform's general system font.
        QCoreApplication::sendEvent(form.get(), &themeChange);
        QCOMPARE(QGuiApplication::font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    }

    void tabOrder() {
        // Walks nextInFocusChain from AboutOkBtn until it comes back to it, keeping named widgets
        // that accept focus. Hidden and disabled widgets stay in the chain, which is why the About
        // and Options controls are listed.
        const auto chain = [this] {
            QStringList names;
            QWidget* w = form->AboutOkBtn;
            do {
                if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->focusPolicy() != Qt::NoFocus)
                    names << w->objectName();
                w = w->nextInFocusChain();
            } while (w != form->AboutOkBtn);
            return names;
        };
        // The blue lines can be selected from the keyboard, and the link opened; the kind line, empty before
        // the first check, is no stop until it shows text.
        QCOMPARE(chain(), (QStringList{"AboutOkBtn", "BitBtn4", "CheckBox1", "CheckBox2", "Memo1", "BitBtn1", "BitBtn2",
                                       "BitBtn3", "Label4", "Label7"}));
        // Once the kind line has text it becomes a stop between Label4 and Label7, one more name
        // in the chain.
        form->SetComment("Probably Grey (LAN)");
        QCOMPARE(chain(), (QStringList{"AboutOkBtn", "BitBtn4", "CheckBox1", "CheckBox2", "Memo1", "BitBtn1", "BitBtn2",
                                       "BitBtn3", "Label4", "Label5", "Label7"}));
        // Plain labels, the static text and the panel must take no focus at all.
        for (QWidget* label : {static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->StaticText1),
                               static_cast<QWidget*>(form->MainPanel)})
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }

    // The window follows its font's text height (the layout's rule), so that a typeface standing in for
    // Tahoma fits its boxes: nothing of the About panel or the Options panel is cut, and the kind line
    // stays whole above the Options panel.
    void anyFontFits_data() {
        // Each row needs a particular machine: one with Wine's Tahoma installed, and one with no
        // Tahoma at all.
        QTest::addColumn<bool>("tahoma");
        QTest::newRow("Tahoma (Wine's)") << true;
        QTest::newRow("a substitute (Tahoma missing)") << false;
    }
    void anyFontFits() {
        QFETCH(bool, tahoma);
        // The form is dropped before the application fonts change, so it is built again with the
        // fonts this row asks for.
        form.reset();
        // Fonts added by the application are removed, so that only the Tahoma row calls
        // InstallFallbackFonts to add them again.
        QFontDatabase::removeAllApplicationFonts();
        if (tahoma)
            InstallFallbackFonts();
        // The guard calls InstallFallbackFonts again however the slot ends, including a skip or a
        // failure, so later slots find the fonts in place.
        const auto restore = qScopeGuard([] { InstallFallbackFonts(); });
        // QFontInfo reports the family actually matched, so Tahoma counts as found only when the
        // font database resolves the name to it.
        const bool found = QFontInfo(QFont(QStringLiteral("Tahoma"))).family() == QLatin1String("Tahoma");
        // A machine that does not match the row cannot answer it, and the row is marked as unable
        // to run.
        if (found != tahoma)
            WENLO_QT_CANNOT_RUN(tahoma ? "Wine's Tahoma (fonts-wine) is not installed"
                                       : "this system has a Tahoma of its own");
        openForm();
        // The window is waited for until it is exposed, so the geometry checked below is the
        // geometry the window was shown with.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The scale comes from the form's font; with Wine's Tahoma it must be exactly 0.8, the
        // factor px uses.
        const double scale = LayoutScale(form->font());
        if (tahoma)
            QCOMPARE(scale, 0.8);
        // For example, at 0.8 the form is qRound(635.2) by qRound(252.8), which is 635 by 253.
        QCOMPARE(form->size(), QSize(qRound(794 * scale), qRound(316 * scale)));

        // Everything on the panels lies inside them, captions whole.
        for (TPanel* panel : {form->AboutPanel, form->OptionsPanel, form->MainPanel}) {
            // Only direct children are checked, since each panel lays out its own controls.
            for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                // contentsRect leaves out the panel's frame, so a control resting on the bevel
                // counts as outside.
                QVERIFY2(panel->contentsRect().contains(w->geometry()),
                         qPrintable(w->objectName() + " leaves " + panel->objectName()));
                if (auto* text = qobject_cast<QLabel*>(w)) {
                    // A word-wrapped label needs the height heightForWidth gives at its present
                    // width; a single-line label needs its whole size hint.
                    const QSize needed =
                        text->wordWrap() ? QSize(w->width(), text->heightForWidth(w->width())) : text->sizeHint();
                    QVERIFY2(needed.width() <= w->width() && needed.height() <= w->height(),
                             qPrintable(w->objectName() + " is cut"));
                }
                if (auto* box = qobject_cast<QCheckBox*>(w))
                    QVERIFY2(box->sizeHint().width() <= w->width() && box->sizeHint().height() <= w->height(),
                             qPrintable(w->objectName() + " is cut"));
                if (auto* button = qobject_cast<QPushButton*>(w)) // picture, 4 px, caption, inside the bevel
                    QVERIFY2(button->iconSize().width() + 4 + button->fontMetrics().horizontalAdvance(button->text()) +
                                         4 <=
                                     w->width() &&
                                 button->fontMetrics().height() + 4 <= w->height(),
                             qPrintable(w->objectName() + " is cut"));
            }
        }
        // The kind line, with the Options panel shown below it.
        form->Label5->SetCaption(QStringLiteral("Probably Grey (LAN)"));
        // The longest text the kind line shows must fit its width.
        QVERIFY(form->Label5->sizeHint().width() <= form->Label5->width());
        // The bottom of the text line (its top plus the contents margin plus the font height) must
        // not pass the top of the Options panel.
        QVERIFY2(form->Label5->y() + form->Label5->contentsRect().top() + form->Label5->fontMetrics().height() <=
                     form->OptionsPanel->y(),
                 "the Options panel covers the kind line");
        // The IP line must be at least one text line high.
        QVERIFY(form->Label4->fontMetrics().height() <= form->Label4->height());
    }

    void exceptionInAHandlerIsShownAndTheProgramGoesOn() {
        // The running application object is the program's TApplication, which main built.
        auto* app = qobject_cast<TApplication*>(qApp);
        QVERIFY(app);
        QStringList shown;
        // The sink collects every text the application would show, so the test can read them
        // instead of a message box.
        app->SetErrorSink([&](const std::string& text) { shown << QString::fromStdString(text); });
        // The what() text of a std::exception must come out with a full stop added.
        QTimer::singleShot(0, [] { throw std::runtime_error("Not enough timers available"); });
        // A thrown value that is not a std::exception must give an empty text.
        QTimer::singleShot(0, [] { throw 42; });
        // Handlers due at once run in order: the loop ends after both have thrown.
        QEventLoop loop;
        // This quit is queued after the two throwers, so the loop ends only after both have thrown
        // and been caught.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(shown, (QStringList{"Not enough timers available.", ""}));
        // Clearing the sink means later slots no longer report into the local list, which is gone
        // once this slot returns.
        app->SetErrorSink(nullptr);
    }
};

int main(int argc, char** argv) {
    // The application object is made as the program makes it, from a command line that holds Qt's options.
    std::vector<char*> line(argv, argv + argc);
    for (const char* option : kQtOptions)
        line.push_back(const_cast<char*>(option));
    // The terminating null follows the argv convention; the count given to TApplication leaves it
    // out.
    line.push_back(nullptr);
    // The line outlives the application object, because both live in main and the application
    // object is destroyed first.
    TApplication app(static_cast<int>(line.size()) - 1, line.data());
    AppTest test;
    // qExec gets the original argc and argv, so Qt Test's own options never mix with the Qt
    // options meant for the application object.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_app.moc"
