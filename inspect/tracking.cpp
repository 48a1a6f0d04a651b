/*
 * Maps START's tracking and timer state to a timer change, a caption and a check flag, without
 * touching the window.
 */
#include "inspect/tracking.h"

namespace wenlo {

StartDecision DecideStart(bool trackingOn, bool timerRunning) {
    if (!trackingOn)
        return {TimerChange::Leave, nullptr, true};
    if (timerRunning)
        return {TimerChange::Stop, StartScanCaption, false};
    return {TimerChange::Start, StopScanCaption, false};
}

} // namespace wenlo
