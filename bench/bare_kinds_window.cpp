// The second baseline of the start-up comparison (startup.py): a window made only of stock Qt widgets of
// the kinds, typefaces, sizes and places the main window's layout asks for (labels in Wine's Tahoma at 8,
// 10 and 12 points, regular and bold; three panels, two of them hidden; a text box with both scroll bars;
// push buttons with 16 px pictures; check boxes; a word-wrapped text), the layout's 21 controls, started and shown
// as the program is. None of the program's own work: no core, no IP Helper module, no icon, no names for
// screen readers. Against it, what is left of the program's start-up is the program's own.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QFont Tahoma(int points, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Places and sizes of the layout at 96 px/in (its 120 px/in pixels times 0.8).
QRect Box(int left, int top, int width, int height) {
    return {qRound(left * 0.8), qRound(top * 0.8), qRound(width * 0.8), qRound(height * 0.8)};
}

QIcon Picture(QColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(3, 3, 10, 10, colour);
    return QIcon(pixmap);
}

QLabel* Label(QWidget* parent, const QString& text, const QFont& font, const QRect& box, QColor colour = {}) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(box);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

QFrame* Panel(QWidget* parent, const QRect& box, bool shown) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(box);
    panel->setVisible(shown);
    return panel;
}

QPushButton* Button(QWidget* parent, const QString& text, const QRect& box, QColor picture) {
    auto* button = new QPushButton(Picture(picture), text, parent);
    button->setGeometry(box);
    return button;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")) &&
        QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("BareKinds"));
    window.setFont(Tahoma(8));
    window.resize(635, 253);
    Label(&window, QStringLiteral("IP: "), Tahoma(12, true), Box(16, 16, 36, 24));
    Label(&window, QStringLiteral("Comment: "), Tahoma(10), Box(16, 46, 82, 21));
    Label(&window, QStringLiteral("Not  Defined"), Tahoma(12, true), Box(74, 16, 623, 24), Qt::blue)
        ->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Label(&window, QString(), Tahoma(10, true), Box(16, 67, 716, 25), Qt::blue)
        ->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    QFrame* options = Panel(&window, Box(8, 88, 766, 207), false);
    Button(options, QStringLiteral("OK"), Box(328, 176, 75, 25), Qt::green);
    (new QCheckBox(QStringLiteral("Periodic tracking each 5 sec."), options))->setGeometry(Box(40, 32, 305, 41));
    (new QCheckBox(QStringLiteral("Beep ON"), options))->setGeometry(Box(40, 79, 305, 26));

    QFrame* main = Panel(&window, Box(8, 98, 777, 213), true);
    Label(main, QStringLiteral("Log:"), Tahoma(8), Box(11, 10, 25, 16));
    auto* log = new QPlainTextEdit(main);
    log->setGeometry(Box(16, 32, 625, 175));
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Button(main, QStringLiteral("About"), Box(691, 172, 75, 25), Qt::blue);
    Button(main, QStringLiteral("Options"), Box(691, 141, 75, 25), Qt::gray);
    Button(main, QStringLiteral("START"), Box(647, 98, 119, 25), Qt::darkGreen);

    QFrame* about = Panel(&window, Box(8, 98, 766, 199), false);
    Label(about, QStringLiteral("Version"), Tahoma(10, true), Box(8, 15, 250, 21));
    Label(about, QStringLiteral("Official Site"), Tahoma(10, true), Box(8, 169, 462, 21), Qt::blue);
    Label(about, QStringLiteral("Installation"), Tahoma(8), Box(7, 129, 665, 16));
    Button(about, QStringLiteral("OK"), Box(672, 168, 75, 25), Qt::green);
    auto* function = Label(about, QStringLiteral("Function: a text of three lines"), Tahoma(8), Box(8, 42, 739, 55));
    function->setWordWrap(true);
    Label(about, QStringLiteral("Copyright"), Tahoma(8), Box(8, 100, 739, 21));

    window.show();
    return app.exec();
}
