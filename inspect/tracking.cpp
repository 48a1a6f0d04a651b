#include "inspect/tracking.h"

namespace wenlo {

StartDecision DecideStart(bool trackingOn, bool timerRunning) {
    if (!trackingOn)
        return {TimerChange::Leave, nullptr, true};
    if (timerRunning)
        return {TimerChange::Stop, StartScanCaption, false};
    return {TimerChange::Start, StopScanCaption, false};
}

bool DecideTick(bool trackingOn) {
    return trackingOn;
}

OptionsDecision DecideOptions(bool trackingBox, bool beepBox) {
    return {trackingBox, beepBox, trackingBox ? StartScanCaption : StartCaption};
}

} // namespace wenlo
