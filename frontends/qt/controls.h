#pragma once
// The window's kinds of control, on Qt widgets, with the behaviour the program relies on. The two lines and
// the link, which have behaviour of their own, are in lines.h.

#include "ui/heldedit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace wenlo {

/// A raised, captionless panel that holds other controls. Its bevel is drawn in whole device pixels, so
/// that it shows on all four sides at any scale factor.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A text label. It can report presses of any mouse button.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);
    /// A label with AutoSize sizes itself to its caption whenever the caption changes.
    void SetAutoSize(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetCaption(const QString& caption);
    /// The whole caption, also when the label shows it shortened.
    QString Caption() const { return caption_; }
signals:
    void MouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    /// Shows the caption (a host line may show it shortened).
    virtual void ShowCaption();

private:
    bool autoSize_ = true;
    QString caption_;
};

/// A static text box: like a label, but it never reacts to the mouse.
class TStaticText : public QLabel {
    Q_OBJECT
public:
    explicit TStaticText(QWidget* parent = nullptr);
};

/// A multi-line, editable text control whose lines are the lines of text it holds.
/// An empty control holds no line; each added text (one without line breaks) is one line.
/// Its edits are held (HeldEdit): a deletion and the lines added after it reach the document together, as
/// one edit, before the next event is handled or the lines are read, so that a burst of lines is laid out
/// once. The view keeps what the reader looks at: showing the end, it follows added lines; scrolled up, the
/// same lines stay in view while lines are added or deleted above them; a selection keeps its text.
/// Its sunken frame is drawn in whole device pixels.
class TMemo : public QPlainTextEdit, public HeldEdit<QString> {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    /// The line at index, or an empty text when there is none.
    QString Line(int index) const;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    /// The focus selects nothing: the caret stays at the reader's place (their selection, or with none a
    /// caret out of view goes to the first line in view).
    void focusInEvent(QFocusEvent* event) override;

    // HeldEdit: the document's lines, the reader's place and the one replacement.
    int ControlLineCount() const override;
    void PostFlush() override;
    ReaderPlace ReadPlace() const override;
    TextRun Replace(int first, int count, const std::vector<QString>& added) override;
    void PutPlace(const ReaderPlace& place) override;

private:
    /// Like any edit box of the desktop, the log draws its selection only while it has the focus.
    void HideSelectionWithoutFocus();

    bool flushPosted_ = false;
};

/// A push button with a small picture left of its caption. The picture strip may hold a second
/// picture, drawn while the button is disabled. Space and Enter press the focused button.
class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent = nullptr);
    /// Sets the picture from a strip of numGlyphs square pictures (normal, disabled).
    void SetGlyph(const QPixmap& strip, int numGlyphs, int logicalSize);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// A check box with its caption right of the box.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent = nullptr);
};

/// A timer whose Enabled behaves as the program expects: enabling an enabled timer changes nothing,
/// enabling a stopped one starts a fresh full interval, disabling stops the ticks. It is a precise
/// timer: no tick comes before its interval has passed.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    int Interval() const { return timer_.interval(); }
    void SetInterval(int milliseconds);
    /// Time left before the next tick, in milliseconds, or -1 when the timer is stopped.
    int RemainingTime() const { return timer_.remainingTime(); }
    /// How exactly the ticks keep to the interval.
    Qt::TimerType TimerType() const { return timer_.timerType(); }
signals:
    void OnTimer();

private:
    QTimer timer_;
    bool enabled_ = false;
};

} // namespace wenlo
