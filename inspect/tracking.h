#pragma once
// START's captions and what START does, as a pure function; the window steps (ui/frontend.h) carry it out.

namespace wenlo {

inline constexpr const char* StartCaption = "START";
inline constexpr const char* StartScanCaption = "START Scan";
inline constexpr const char* StopScanCaption = "Stop Scan";

enum class TimerChange { Leave, Start, Stop };

/// What START does.
struct StartDecision {
    TimerChange timer = TimerChange::Leave; ///< carried out first
    const char* caption = nullptr;          ///< START's new caption, then; null: unchanged
    bool check = false;                     ///< then one check
};
/// With tracking on, START starts a stopped timer or stops a running one and checks nothing; with
/// tracking off it checks once and leaves the timer as it is.
StartDecision DecideStart(bool trackingOn, bool timerRunning);

} // namespace wenlo
