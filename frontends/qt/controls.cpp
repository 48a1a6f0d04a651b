#include "frontends/qt/controls.h"

#include "frontends/qt/accessible.h"
#include "frontends/qt/bevels.h"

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
    InstallAccessibleFactory();
}

void TPanel::paintEvent(QPaintEvent*) {
    DrawBevels(this, {{palette().color(QPalette::Light), palette().color(QPalette::Dark)}});
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    if (on)
        adjustSize();
}

void TLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    ShowCaption();
    if (autoSize_)
        adjustSize();
}

void TLabel::ShowCaption() {
    if (text() != caption_)
        setText(caption_);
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
    // A classic client edge of two bevels, which event() draws itself.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // The log runs for days; an undo history would keep every removed line alive.
    setUndoRedoEnabled(false);
    HideSelectionWithoutFocus();
}

void TMemo::HideSelectionWithoutFocus() {
    // Without the focus the text control paints the selection in the inactive colours: those of the text.
    QPalette p = palette();
    const QBrush base = p.brush(QPalette::Inactive, QPalette::Base);
    const QBrush text = p.brush(QPalette::Inactive, QPalette::Text);
    if (p.brush(QPalette::Inactive, QPalette::Highlight) == base &&
        p.brush(QPalette::Inactive, QPalette::HighlightedText) == text)
        return;
    p.setBrush(QPalette::Inactive, QPalette::Highlight, base);
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(p);
}

bool TMemo::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        Flush();
        break;
    default:
        break;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void TMemo::focusInEvent(QFocusEvent* event) {
    Flush();
    QTextCursor c = textCursor();
    const QTextBlock first = firstVisibleBlock();
    if (!c.hasSelection() && first.isValid()) {
        const int last = cursorForPosition(QPoint(0, viewport()->height() - 1)).blockNumber();
        if (c.blockNumber() < first.blockNumber() || c.blockNumber() > last) {
            c.setPosition(first.position());
            setTextCursor(c);
        }
    }
    QPlainTextEdit::focusInEvent(event);
}

void TMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        HideSelectionWithoutFocus();
}

bool TMemo::event(QEvent* event) {
    // What the user types, pastes or drops lands on the text as it is: the held edit goes in first.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        Flush();
        break;
    default:
        break;
    }
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint) {
        const QPalette& p = palette();
        DrawBevels(this,
                   {{p.color(QPalette::Dark), p.color(QPalette::Light)},
                    {p.color(QPalette::Shadow), p.color(QPalette::Midlight)}},
                   p.color(QPalette::Window));
    }
    return handled;
}

int TMemo::ControlLineCount() const {
    return document()->isEmpty() ? 0 : document()->blockCount();
}

QString TMemo::Line(int index) const {
    // Reading puts the held edit into the document first, so that what is read is what it holds.
    const_cast<TMemo*>(this)->Flush();
    if (index < 0 || index >= LineCount())
        return {};
    return document()->findBlockByNumber(index).text();
}

void TMemo::PostFlush() {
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

TextRun TMemo::Replace(int first, int count, const std::vector<QString>& added) {
    // One edit for the deletion and the lines after it: the view lays out only what it shows.
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    TextRun removed;
    cursor.beginEditBlock();
    if (count > 0) {
        const int last = first + count - 1;
        if (last + 1 < ControlLineCount()) {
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
        removed = {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        cursor.removeSelectedText();
    }
    if (!added.empty()) {
        cursor.movePosition(QTextCursor::End);
        // The lines as one text, each after a line break but the first in an empty document.
        QString text = doc->isEmpty() ? QString() : QStringLiteral("\n");
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\n');
            text += added[i];
        }
        cursor.insertText(text);
    }
    cursor.endEditBlock();
    return removed;
}

ReaderPlace TMemo::ReadPlace() const {
    const QScrollBar* bar = verticalScrollBar();
    const QTextCursor c = textCursor();
    return {bar->value() >= bar->maximum(), bar->value(), c.anchor(), c.position()};
}

void TMemo::PutPlace(const ReaderPlace& place) {
    // A caret or selection that touched the end would grow with the added text; it keeps its text.
    QTextCursor c = textCursor();
    const int end = document()->characterCount() - 1;
    if (c.anchor() != place.anchor || c.position() != place.caret) {
        if (place.anchor <= end && place.caret <= end) {
            c.setPosition(place.anchor);
            c.setPosition(place.caret, QTextCursor::KeepAnchor);
            setTextCursor(c);
        }
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(place.following ? bar->maximum() : place.top);
}

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

void TBitBtn::SetGlyph(const QPixmap& strip, int numGlyphs, int logicalSize) {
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

void TTimer::SetEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void TTimer::SetInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
    if (enabled_)
        timer_.start();
}

} // namespace wenlo
