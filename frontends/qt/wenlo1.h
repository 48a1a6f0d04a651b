#pragma once
// The main window on Qt: the controls of the layout, the handlers, and the two views of the core.

#include "core/context.h"
#include "core/layout.h"
#include "core/scanstate.h"
#include "core/services.h"
#include "core/views.h"
#include "frontends/qt/controls.h"
#include "frontends/qt/desktop.h"
#include "platform/regional.h"
#include "ui/form.h"

#include <QWidget>

#include <array>
#include <string>

namespace wenlo {

/// Layout pixels (120 px/in, the window font's text height 16 px) in Qt's logical pixels for a window
/// whose font is windowFont: 96/120 with the layout's Tahoma, and in proportion to the text height of a
/// typeface that stands in for it. The window's minimum size is its layout's at that scale.
double LayoutScale(const QFont& windowFont);

class TForm3 : public QWidget, public TFormBase {
    Q_OBJECT
public:
    /// The window on the given services (by default the platform's, with the desktop's opener and bell).
    explicit TForm3(Services services = QtServices(), QWidget* parent = nullptr);
    ~TForm3() override;

    // One member per control of the layout, named as the layout names it.
#define WENLO_DECLARE_CONTROL(name, kind) T##kind* name = nullptr;
    WENLO_CONTROLS(WENLO_DECLARE_CONTROL)
#undef WENLO_DECLARE_CONTROL
    TTimer* Timer1 = nullptr;

    /// A place or size of the layout in this window's logical pixels (LayoutScale of its font).
    int Scaled(int layoutPixels) const;

    /// The control with that id (the window itself for ControlId::Form).
    QWidget* Control(ControlId id) const;

    // AddressView: the caption, Label4 and Label5.
    void SetCaption(const std::string& caption) override;
    void SetHostLine(const std::string& text) override;
    void SetComment(const std::string& text) override;
    // LogView: Memo1.
    int LineCount() const override;
    std::string Line(int index) const override;
    void AddLine(const std::string& text) override;
    void AddLines(const std::vector<std::string>& texts) override;
    void DeleteLines(int first, int count) override;
    void Reveal() override;

    // FrontEnd: what the program's steps do with the window.
    void ShowPanel(ControlId panel, bool shown) override;
    bool TimerRunning() const override;
    void SetTimerRunning(bool on) override;
    bool BoxChecked(ControlId box) const override;
    void SetBoxChecked(ControlId box, bool checked) override;
    void SetStartCaption(const char* caption) override;
    void Focus(ControlId control) override;
    /// Gives a control a text colour of the layout, drawn as the colour scheme allows (ui/colours.h).
    void SetColour(ControlId id, layout::FontColour colour) override;

protected:
    void* NativeHandle() const override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyColours();
    void ApplyLayout();
    /// A selectable line is a tab stop while it shows text (IsTabStopLine).
    void UpdateLineStop(ControlId line);
    /// Names, roles and behaviour for screen readers and keyboard users beyond the layout.
    void PresentForReaders();
    /// Tab's order: each panel's TabSequence, the two lines after the main panel's.
    void OrderTabStops();
    QWidget* CreateControl(const layout::Control& c, QWidget* parent);
    void BindEvents();

    double scale_ = 0.8;
    /// Each control's text colour as the layout (or a press on the link) gives it.
    std::array<layout::FontColour, ControlCount> colours_{};
};

} // namespace wenlo
