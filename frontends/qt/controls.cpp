#include "frontends/qt/controls.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace wenlo {

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TLabel::setAutoSize(bool on) {
    autoSize_ = on;
    if (on)
        adjustSize();
}

void TLabel::setCaption(const QString& caption) {
    setText(caption);
    if (autoSize_)
        adjustSize();
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    emit MouseDown(event->button());
}

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // The log runs for days; an undo history would keep every removed line alive.
    setUndoRedoEnabled(false);
}

void TMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && !(font().styleStrategy() & QFont::PreferNoShaping)) {
        // Log lines are plain text: laying them out needs no shaping, which is most of an append's cost.
        QFont plain = font();
        plain.setStyleStrategy(QFont::StyleStrategy(plain.styleStrategy() | QFont::PreferNoShaping));
        setFont(plain);
    }
}

int TMemo::LineCount() const {
    return (document()->isEmpty() ? 0 : document()->blockCount()) + static_cast<int>(pending_.size());
}

QString TMemo::Line(int index) const {
    // Reading puts the added lines into the document first, so that what is read is what it holds.
    const_cast<TMemo*>(this)->Flush();
    if (index < 0 || index >= LineCount())
        return {};
    return document()->findBlockByNumber(index).text();
}

void TMemo::AddLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u' ';
    }
    pending_.append(line);
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushPosted_ = false;
                Flush();
            },
            Qt::QueuedConnection);
    }
}

void TMemo::Flush() {
    if (pending_.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    // One edit for the whole burst: the view lays out only what it shows.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    bool empty = document()->isEmpty();
    for (const QString& line : std::as_const(pending_)) {
        if (!empty)
            cursor.insertBlock();
        cursor.insertText(line);
        empty = false;
    }
    cursor.endEditBlock();
    pending_.clear();
    if (following)
        bar->setValue(bar->maximum());
}

void TMemo::DeleteLines(int first, int count) {
    Flush();
    const int lines = LineCount();
    if (first < 0 || count <= 0 || first >= lines)
        return;
    const int last = std::min(lines - 1, first + count - 1);
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    if (last + 1 < lines) {
        // Take the lines with the line break after each of them.
        cursor.setPosition(doc->findBlockByNumber(first).position());
        cursor.setPosition(doc->findBlockByNumber(last + 1).position(), QTextCursor::KeepAnchor);
    } else if (first > 0) {
        // The last lines go with the line break before them.
        QTextBlock before = doc->findBlockByNumber(first - 1);
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        cursor.select(QTextCursor::Document);
    }
    cursor.removeSelectedText();
}

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

void TBitBtn::setGlyph(const QPixmap& strip, int numGlyphs, int logicalSize) {
    if (strip.isNull() || numGlyphs < 1)
        return;
    const int side = strip.height();
    QIcon icon;
    icon.addPixmap(strip.copy(0, 0, side, side), QIcon::Normal);
    icon.addPixmap(strip.copy(0, 0, side, side), QIcon::Active);
    if (numGlyphs >= 2 && strip.width() >= 2 * side)
        icon.addPixmap(strip.copy(side, 0, side, side), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(logicalSize, logicalSize));
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

TTimer::TTimer(QObject* parent) : QObject(parent) {
    // A coarse timer may fire up to 5% early.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TTimer::OnTimer);
}

void TTimer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void TTimer::setInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
    if (enabled_)
        timer_.start();
}

} // namespace wenlo
