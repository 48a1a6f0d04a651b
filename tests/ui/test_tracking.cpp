// START, the timer's tick, Options and About, on the core's decisions carried out by a front end on paper:
// the flags, the timer, START's caption, which panels are shown and where the focus is.

#include "core/layout.h"
#include "core/scanstate.h"
#include "inspect/tracking.h"
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace wenlo;

namespace {

struct PaperFrontEnd {
    TScanState state;
    bool timer = false;
    std::string caption = StartCaption;
    int checks = 0;
    bool trackingBox = false, beepBox = false;
    std::map<ControlId, bool> shown = {
        {ControlId::MainPanel, true}, {ControlId::OptionsPanel, false}, {ControlId::AboutPanel, false}};
    ControlId focus = ControlId::Form;
    int pauses = 0;

    void start() {
        const StartDecision d = DecideStart(state.TrackingOn, timer);
        if (d.timer != TimerChange::Leave)
            timer = d.timer == TimerChange::Start;
        if (d.caption)
            caption = d.caption;
        checks += d.check ? 1 : 0;
    }
    // A tick arrives only while the timer runs.
    void tick() {
        if (timer && DecideTick(state.TrackingOn))
            ++checks;
    }
    void run(std::span<const PanelStep> steps) {
        for (const PanelStep& step : steps) {
            switch (step.action) {
            case PanelAction::StopTimer:
                timer = false;
                break;
            case PanelAction::StartTimer:
                timer = true;
                break;
            case PanelAction::Pause:
                ++pauses;
                break;
            case PanelAction::Leave:
                shown.at(step.control) = false;
                break;
            case PanelAction::Enter:
                shown.at(step.control) = true;
                break;
            case PanelAction::LoadOptions:
                trackingBox = state.TrackingOn;
                beepBox = state.BeepOn;
                break;
            case PanelAction::StoreOptions: {
                const OptionsDecision d = DecideOptions(trackingBox, beepBox);
                state.TrackingOn = d.trackingOn;
                state.BeepOn = d.beepOn;
                caption = d.caption;
                break;
            }
            case PanelAction::Focus:
                focus = step.control;
                break;
            }
        }
        // One panel is shown after every switch, and the focus is on a control of it.
        int visible = 0;
        for (const auto& [panel, on] : shown)
            visible += on ? 1 : 0;
        EXPECT_EQ(visible, 1);
        EXPECT_TRUE(shown.at(layout::controls()[static_cast<std::size_t>(focus)].parent));
    }
    void options(bool tracking) {
        run(OpenOptionsSteps());
        trackingBox = tracking;
        run(CloseOptionsSteps());
    }
    void about() {
        run(OpenAboutSteps());
        run(CloseAboutSteps());
    }
};

enum Mode { OneShot, TrackingStopped, TrackingRunning, OneShotTimerIdle, RunningViaAbout };
enum Event { Start, Tick, OptionsBoxCleared, OptionsBoxTicked, AboutThenOk };

} // namespace

TEST(Tracking, ModesAndEvents) {
    const char* start = StartCaption;
    const char* scan = StartScanCaption;
    const char* stop = StopScanCaption;
    const struct {
        const char* name;
        Mode mode;
        Event event;
        bool tracking, timer;
        const char* caption;
        int checks;
    } rows[] = {
        {"one-shot: START checks once", OneShot, Start, false, false, start, 1},
        {"one-shot: no tick comes", OneShot, Tick, false, false, start, 0},
        {"one-shot: options cleared", OneShot, OptionsBoxCleared, false, false, start, 0},
        {"one-shot: options ticked", OneShot, OptionsBoxTicked, true, false, scan, 0},
        {"one-shot: about starts the timer", OneShot, AboutThenOk, false, true, start, 0},
        {"stopped: START starts the timer", TrackingStopped, Start, true, true, stop, 0},
        {"stopped: no tick comes", TrackingStopped, Tick, true, false, scan, 0},
        {"stopped: options cleared", TrackingStopped, OptionsBoxCleared, false, false, start, 0},
        {"stopped: options ticked", TrackingStopped, OptionsBoxTicked, true, false, scan, 0},
        {"stopped: about runs it, caption stays", TrackingStopped, AboutThenOk, true, true, scan, 0},
        {"running: START stops, no check", TrackingRunning, Start, true, false, scan, 0},
        {"running: a tick checks", TrackingRunning, Tick, true, true, stop, 1},
        {"running: options cleared", TrackingRunning, OptionsBoxCleared, false, false, start, 0},
        {"running: options ticked stops it", TrackingRunning, OptionsBoxTicked, true, false, scan, 0},
        {"running: about resumes", TrackingRunning, AboutThenOk, true, true, stop, 0},
        {"idle timer: START still checks", OneShotTimerIdle, Start, false, true, start, 1},
        {"idle timer: ticks do nothing", OneShotTimerIdle, Tick, false, true, start, 0},
        {"idle timer: options stops it", OneShotTimerIdle, OptionsBoxCleared, false, false, start, 0},
        {"idle timer: options ticked", OneShotTimerIdle, OptionsBoxTicked, true, false, scan, 0},
        {"idle timer: about again", OneShotTimerIdle, AboutThenOk, false, true, start, 0},
        {"via about: START stops it", RunningViaAbout, Start, true, false, scan, 0},
        {"via about: ticks check under START Scan", RunningViaAbout, Tick, true, true, scan, 1},
        {"via about: options cleared", RunningViaAbout, OptionsBoxCleared, false, false, start, 0},
        {"via about: options ticked", RunningViaAbout, OptionsBoxTicked, true, false, scan, 0},
        {"via about: about again", RunningViaAbout, AboutThenOk, true, true, scan, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaperFrontEnd f;
        switch (row.mode) {
        case OneShot:
            break;
        case TrackingStopped:
            f.options(true);
            break;
        case TrackingRunning:
            f.options(true);
            f.start();
            break;
        case OneShotTimerIdle:
            f.about();
            break;
        case RunningViaAbout:
            f.options(true);
            f.about();
            break;
        }
        ASSERT_EQ(f.checks, 0);
        switch (row.event) {
        case Start:
            f.start();
            break;
        case Tick:
            f.tick();
            break;
        case OptionsBoxCleared:
            f.options(false);
            break;
        case OptionsBoxTicked:
            f.options(true);
            break;
        case AboutThenOk:
            f.about();
            break;
        }
        EXPECT_EQ(bool(f.state.TrackingOn), row.tracking);
        EXPECT_EQ(f.timer, row.timer);
        EXPECT_EQ(f.caption, row.caption);
        EXPECT_EQ(f.checks, row.checks);
        EXPECT_TRUE(f.shown.at(ControlId::MainPanel));
    }
}
