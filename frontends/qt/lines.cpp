/*
 * Label controls with keyboard behaviour of their own. THostLine shows its caption, or with
 * shortening a version fitted by FitHostLine to its current width, while the tooltip and
 * accessible name keep the whole caption. Its copy key hands the selection to CopiedInstead, which
 * may swap in the whole line. A resize refits the text. TLink keeps an address, reports Enter or
 * Space as a press through Activate and MouseDown, and paints a focus cue while focused.
 */
#include "frontends/qt/lines.h"

#include "frontends/qt/accessible.h"
#include "ui/readers.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace wenlo {

// ---- THostLine ----

THostLine::THostLine(QWidget* parent) : TLabel(parent) {
    // Mouse and keyboard selection plus strong focus let Tab reach the line and the copy key work
    // on it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Refits at once with the current width, so switching shortening on or off shows immediately.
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
    // The width in pixels that FitHostLine may fill, measured with the widget's own font metrics
    // below.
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
    // Only a changed text is set, as with the tooltip and name above.
    if (text() != shown)
        setText(shown);
}

void THostLine::keyPressEvent(QKeyEvent* event) {
    // Copying the whole of a shortened line copies the whole line, not what fits.
    if (shortens_ && event->matches(QKeySequence::Copy) && hasSelectedText()) {
        // The selection's bounds and the shown text's length let CopiedInstead tell whether all
        // that shows is selected. With no answer, the normal copy below applies.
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
    // Only a shortened caption depends on the width; a full caption stays as it is.
    if (shortens_)
        ShowCaption();
}

// ---- TLink ----

TLink::TLink(QWidget* parent) : TLabel(parent) {}

void TLink::SetLink(const QString& address) {
    // The factory is installed before the cached interface is checked, so that a fresh query can
    // make a link interface.
    InstallAccessibleFactory();
    link_ = address;
    // An interface made for the plain label before it became a link would stay in the cache.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
        made && made->role() != QAccessible::Link)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    setToolTip(address);
    setAccessibleDescription(address);
    // The hand pointer and Tab focus come only with an address.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TLink::Activate() {
    // The same signal a mouse press sends, with no button, so one listener serves mouse, keys and
    // the accessibility action.
    emit MouseDown(Qt::NoButton);
}

void TLink::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const LinkKey pressed = key == Qt::Key_Return || key == Qt::Key_Enter ? LinkKey::Enter
                            : key == Qt::Key_Space                        ? LinkKey::Space
                                                                          : LinkKey::Other;
    // The keypad's Enter comes with the keypad's flag, which is no modifier key.
    const bool modifierHeld = (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
    // Without an address, Enter and Space go on to the label as ordinary keys.
    if (!link_.isEmpty() && PressesLink(pressed, modifierHeld)) {
        event->accept();
        Activate();
        return;
    }
    TLabel::keyPressEvent(event);
}

void TLink::paintEvent(QPaintEvent* event) {
    TLabel::paintEvent(event);
    // The cue is painted after the label's text, over the contents rect, only for a focused link.
    if (!link_.isEmpty() && hasFocus()) {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = contentsRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace wenlo
