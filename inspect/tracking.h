#pragma once
// The decisions of START, of the tracking timer's tick and of the Options panel's OK, as pure functions
// that each front end carries out on its own controls.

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

/// Whether a tick of the timer checks: only while tracking is on.
bool DecideTick(bool trackingOn);

/// The flags and START's caption that the Options panel's OK stores.
struct OptionsDecision {
    bool trackingOn;
    bool beepOn;
    const char* caption;
};
OptionsDecision DecideOptions(bool trackingBox, bool beepBox);

} // namespace wenlo
