#pragma once
// The label controls with behaviour of their own: the two lines that can be selected and copied (THostLine)
// and the About panel's link (TLink).

#include "frontends/qt/controls.h"

#include <QString>

namespace wenlo {

// THostLine and TLink add no signal of their own: Qt knows them as TLabel (their class name is TLabel's).

/// One of the two lines that can be selected and copied with the mouse and the keyboard: the host line
/// (shortens: when the line does not fit, FitHostLine shortens the name with an ellipsis and the address
/// after the last ": " stays whole; the tooltip and the accessible name hold the whole line) or the kind.
/// Copying all that shows copies the whole line (CopiedInstead).
class THostLine : public TLabel {
public:
    explicit THostLine(QWidget* parent = nullptr);
    /// The host line shortens to its box (PresentForReaders sets it once the box is laid out).
    void SetShortens(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void ShowCaption() override;

private:
    bool shortens_ = false;
};

/// The link to address: the address is its tooltip and accessible description, the pointer over it is a
/// hand, it takes the focus with Tab and shows a focus cue, and Enter, Space and the accessibility action
/// "Press" open it as a mouse press does (MouseDown with Qt::NoButton).
class TLink : public TLabel {
public:
    explicit TLink(QWidget* parent = nullptr);
    void SetLink(const QString& address);
    QString Link() const { return link_; }
    /// Opens the link as a press on it does.
    void Activate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString link_;
};

} // namespace wenlo
