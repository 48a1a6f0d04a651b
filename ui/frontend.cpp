/*
 * Carries out the window's handlers on any FrontEnd. RunPanelSteps walks a step list in order and
 * turns each step into one FrontEnd call or a change to the scan state's flags. The other
 * operations combine step lists, the DecideStart verdict and CheckAddress.
 */
#include "ui/frontend.h"

#include "inspect/address.h"
#include "inspect/tracking.h"
#include "ui/about.h"

namespace wenlo {

void RunPanelSteps(std::span<const PanelStep> steps, TScanState& state, FrontEnd& frontEnd) {
    for (const PanelStep& step : steps) {
        switch (step.action) {
        case PanelAction::StopTimer:
            frontEnd.SetTimerRunning(false);
            break;
        case PanelAction::StartTimer:
            frontEnd.SetTimerRunning(true);
            break;
        case PanelAction::Pause:
            frontEnd.Pause(PanelPauseMilliseconds);
            break;
        case PanelAction::Leave:
            frontEnd.ShowPanel(step.control, false);
            break;
        case PanelAction::Enter:
            frontEnd.ShowPanel(step.control, true);
            break;
        case PanelAction::LoadOptions:
            frontEnd.SetBoxChecked(ControlId::CheckBox1, state.TrackingOn);
            frontEnd.SetBoxChecked(ControlId::CheckBox2, state.BeepOn);
            break;
        // Both boxes are read before the state changes; with CheckBox1 ticked, TrackingOn becomes
        // true and START reads StartScanCaption, otherwise StartCaption.
        case PanelAction::StoreOptions: {
            const bool tracking = frontEnd.BoxChecked(ControlId::CheckBox1);
            const bool beep = frontEnd.BoxChecked(ControlId::CheckBox2);
            state.TrackingOn = tracking;
            frontEnd.SetStartCaption(tracking ? StartScanCaption : StartCaption);
            state.BeepOn = beep;
            break;
        }
        case PanelAction::Focus:
            frontEnd.Focus(step.control);
            break;
        case PanelAction::Untick:
            frontEnd.SetBoxChecked(step.control, false);
            break;
        case PanelAction::Colour:
            frontEnd.SetColour(step.control, step.colour);
            break;
        }
    }
}

void PressStart(const Context& context, FrontEnd& frontEnd) {
    // The timer is touched only when the decision is not Leave, and the caption only when the
    // decision carries a non-null one.
    const StartDecision d = DecideStart(context.state.TrackingOn, frontEnd.TimerRunning());
    if (d.timer != TimerChange::Leave)
        frontEnd.SetTimerRunning(d.timer == TimerChange::Start);
    if (d.caption)
        frontEnd.SetStartCaption(d.caption);
    if (d.check)
        CheckAddress(context);
}

void CreateForm(const Context& context, FrontEnd& frontEnd) {
    // The session is opened before FormCreateSteps unticks tracking's box.
    OpenSession(context.state, context.services);
    RunPanelSteps(FormCreateSteps(), context.state, frontEnd);
}

void PressLink(const Context& context, FrontEnd& frontEnd, void* owner) {
    // The link is recoloured first, then the page is followed.
    RunPanelSteps(LinkPressSteps(), context.state, frontEnd);
    FollowMakerLink(context, owner);
}

void TimerTick(const Context& context) {
    // The timer can run with tracking off, because CloseAboutSteps restarts it whatever TrackingOn
    // is; such ticks do nothing.
    if (context.state.TrackingOn) // a tick checks only while tracking is on
        CheckAddress(context);
}

} // namespace wenlo
