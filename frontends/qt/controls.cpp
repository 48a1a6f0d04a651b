#include "frontends/qt/controls.h"

#include "ui/readers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

namespace wenlo {

namespace {

// Bevels in whole device pixels. The style draws its frame lines in layout pixels; at a fractional scale
// factor (1.25, 1.5) those fall between device pixels and the right and bottom ones are clipped away.
struct Bevel {
    QColor topLeft, bottomRight;
};

// Draws the bevels from the outside in, each one device pixel per whole scale step, along the inside of
// the device pixels that the widget wholly covers.
void DrawBevels(QWidget* widget, std::initializer_list<Bevel> bevels, const QColor& fill = {}) {
    QPainter painter(widget);
    const QTransform toDevice = painter.deviceTransform();
    const QTransform toLogical = toDevice.inverted();
    const QRectF device = toDevice.mapRect(QRectF(widget->rect()));
    QRect r(QPoint(qCeil(device.left() - 0.01), qCeil(device.top() - 0.01)),
            QPoint(qFloor(device.right() + 0.01) - 1, qFloor(device.bottom() + 0.01) - 1));
    // Fills whole device pixels, given in device coordinates.
    auto fillDevice = [&](const QRect& pixels, const QColor& colour) {
        painter.fillRect(toLogical.mapRect(QRectF(pixels)), colour);
    };
    const int step = std::max(1, qFloor(widget->devicePixelRatioF() + 0.01));
    if (fill.isValid()) {
        // The band the style's frame took, cleared first.
        const int band = qCeil(static_cast<qreal>(bevels.size()) * widget->devicePixelRatioF());
        QRegion ring(r);
        ring -= r.adjusted(band, band, -band, -band);
        for (const QRect& part : ring)
            fillDevice(part, fill);
    }
    for (const Bevel& b : bevels) {
        for (int i = 0; i < step && r.width() > 1 && r.height() > 1; ++i) {
            fillDevice(QRect(r.left(), r.top(), r.width() - 1, 1), b.topLeft);
            fillDevice(QRect(r.left(), r.top(), 1, r.height() - 1), b.topLeft);
            fillDevice(QRect(r.left(), r.bottom(), r.width(), 1), b.bottomRight);
            fillDevice(QRect(r.right(), r.top(), 1, r.height()), b.bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    }
}

// A link label as a screen reader should meet it: a link, named by its text, described by its address,
// with the one action that opens it.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(TLink* label) : QAccessibleWidget(label, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const TLink*>(widget());
        if (t == QAccessible::Name)
            return label->text();
        if (t == QAccessible::Description)
            return label->Link();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        s.focusable = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<TLink*>(widget())->Activate();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }
};

// Panels are named groups of controls (the style's frames would be unnamed "frames"); link labels are links.
QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object) {
    if (auto* panel = qobject_cast<TPanel*>(object))
        return new QAccessibleWidget(panel, QAccessible::Grouping);
    auto* link = dynamic_cast<TLink*>(qobject_cast<TLabel*>(object));
    return link && !link->Link().isEmpty() ? new LinkAccessible(link) : nullptr;
}

void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(ControlAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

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

// ---- THostLine ----

THostLine::THostLine(QWidget* parent) : TLabel(parent) {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void THostLine::SetShortens(bool on) {
    shortens_ = on;
    ShowCaption();
}

void THostLine::ShowCaption() {
    if (!shortens_) {
        TLabel::ShowCaption();
        return;
    }
    const QFontMetrics metrics(font());
    const int room = contentsRect().width() - 2 * margin() - 1;
    const QString shown =
        QString::fromStdString(FitHostLine(Caption().toStdString(), room, [&metrics](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        }));
    // Set again, the same name would be announced again.
    if (toolTip() != Caption())
        setToolTip(Caption());
    if (accessibleName() != Caption())
        setAccessibleName(Caption());
    if (text() != shown)
        setText(shown);
}

void THostLine::keyPressEvent(QKeyEvent* event) {
    // Copying the whole of a shortened line copies the whole line, not what fits.
    if (shortens_ && event->matches(QKeySequence::Copy) && hasSelectedText()) {
        const int start = static_cast<int>(selectionStart());
        const auto whole =
            CopiedInstead(HostLineControl, Caption().toStdString(), start,
                          start + static_cast<int>(selectedText().size()), static_cast<int>(text().size()));
        if (whole) {
            event->accept();
            QGuiApplication::clipboard()->setText(QString::fromStdString(*whole));
            return;
        }
    }
    TLabel::keyPressEvent(event);
}

void THostLine::resizeEvent(QResizeEvent* event) {
    TLabel::resizeEvent(event);
    if (shortens_)
        ShowCaption();
}

// ---- TLink ----

TLink::TLink(QWidget* parent) : TLabel(parent) {}

void TLink::SetLink(const QString& address) {
    InstallAccessibleFactory();
    link_ = address;
    // An interface made for the plain label before it became a link would stay in the cache.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
        made && made->role() != QAccessible::Link)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    setToolTip(address);
    setAccessibleDescription(address);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TLink::Activate() {
    emit MouseDown(Qt::NoButton);
}

void TLink::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const LinkKey pressed = key == Qt::Key_Return || key == Qt::Key_Enter ? LinkKey::Enter
                            : key == Qt::Key_Space                        ? LinkKey::Space
                                                                          : LinkKey::Other;
    // The keypad's Enter comes with the keypad's flag, which is no modifier key.
    const bool modifierHeld = (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
    if (!link_.isEmpty() && PressesLink(pressed, modifierHeld)) {
        event->accept();
        Activate();
        return;
    }
    TLabel::keyPressEvent(event);
}

void TLink::paintEvent(QPaintEvent* event) {
    TLabel::paintEvent(event);
    if (!link_.isEmpty() && hasFocus()) {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = contentsRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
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
