#include "ui/frontend.h"

#include "inspect/address.h"
#include "inspect/tracking.h"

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
            frontEnd.SetBoxChecked(ControlId::CheckBox1, state.TrackingOn != 0);
            frontEnd.SetBoxChecked(ControlId::CheckBox2, state.BeepOn != 0);
            break;
        case PanelAction::StoreOptions: {
            const OptionsDecision d =
                DecideOptions(frontEnd.BoxChecked(ControlId::CheckBox1), frontEnd.BoxChecked(ControlId::CheckBox2));
            state.TrackingOn = d.trackingOn;
            frontEnd.SetStartCaption(d.caption);
            state.BeepOn = d.beepOn;
            break;
        }
        case PanelAction::Focus:
            frontEnd.Focus(step.control);
            break;
        }
    }
}

void PressStart(const Window& window, FrontEnd& frontEnd) {
    const StartDecision d = DecideStart(window.state.TrackingOn != 0, frontEnd.TimerRunning());
    if (d.timer != TimerChange::Leave)
        frontEnd.SetTimerRunning(d.timer == TimerChange::Start);
    if (d.caption)
        frontEnd.SetStartCaption(d.caption);
    if (d.check)
        CheckAddress(window);
}

void TimerTick(const Window& window) {
    if (DecideTick(window.state.TrackingOn != 0))
        CheckAddress(window);
}

} // namespace wenlo
