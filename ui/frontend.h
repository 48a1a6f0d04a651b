#pragma once
// What a window can do for the program's steps, and the steps themselves: the panel switches, START and
// the tracking timer's tick, carried out here once on any front end.

#include "core/context.h"
#include "core/layout.h"
#include "ui/panels.h"

#include <span>

namespace wenlo {

/// The few things the program's steps ask of a window. Each front end's TForm3 implements it on its own
/// controls; tests implement it on paper.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    /// A panel is enabled and shown (true), or disabled and hidden (false).
    virtual void ShowPanel(ControlId panel, bool shown) = 0;
    /// Whether the tracking timer runs.
    virtual bool TimerRunning() const = 0;
    /// Starts the timer (a fresh full interval when it was stopped; nothing when it runs) or stops it.
    virtual void SetTimerRunning(bool on) = 0;
    /// The Options panel's boxes: CheckBox1 (tracking) and CheckBox2 (beep).
    virtual bool BoxChecked(ControlId box) const = 0;
    virtual void SetBoxChecked(ControlId box, bool checked) = 0;
    /// START's caption (BitBtn3).
    virtual void SetStartCaption(const char* caption) = 0;
    /// The focus goes to the control as if the keyboard had put it there: Enter then presses a button.
    virtual void Focus(ControlId control) = 0;
    /// The window waits, as Sleep does.
    virtual void Pause(unsigned milliseconds) = 0;
    /// A control's text takes a colour of the layout, drawn as the colour scheme allows (ReadableColour).
    virtual void SetColour(ControlId control, layout::FontColour colour) = 0;
};

/// Carries out a switch of panels (the step lists of ui/panels.h) on a window; the Options panel's OK
/// stores the boxes into the state.
void RunPanelSteps(std::span<const PanelStep> steps, TScanState& state, FrontEnd& frontEnd);

/// START (BitBtn3Click): the timer and START's caption as DecideStart says, then a check when it asks.
void PressStart(const Context& context, FrontEnd& frontEnd);

/// FormCreate, once every control is made: opens the session (OpenSession) and runs FormCreateSteps.
void CreateForm(const Context& context, FrontEnd& frontEnd);

/// A press on the About panel's link (Label7MouseDown, by the mouse, Enter, Space or a screen reader's
/// action): LinkPressSteps, then the maker's page (FollowMakerLink; owner: the window's native handle).
void PressLink(const Context& context, FrontEnd& frontEnd, void* owner);

/// A tick of the tracking timer (Timer1Timer): a check while tracking is on.
void TimerTick(const Context& context);

} // namespace wenlo
