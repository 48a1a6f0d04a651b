// START, the timer's tick, Options and About as the program carries them out (ui/frontend.h), on a window
// on paper: the flags, the timer, START's caption, which panel is shown, where the focus goes and when the
// window pauses.

#include "core/layout.h"
#include "fixtures/core_fixture.h"
#include "inspect/tracking.h"
#include "ui/about.h"
#include "ui/frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace wenlo;
using namespace wenlo::test;

namespace {

/// A window on paper: what the steps did to it, and each call in order.
class PaperWindow : public FrontEnd {
public:
    // The window starts with the timer off, START's own caption, both boxes clear, the main panel
    // alone shown and the focus on the form.
    bool timer = false;
    std::string caption = StartCaption;
    std::map<ControlId, bool> boxes = {{ControlId::CheckBox1, false}, {ControlId::CheckBox2, false}};
    std::map<ControlId, bool> shown = {
        {ControlId::MainPanel, true}, {ControlId::OptionsPanel, false}, {ControlId::AboutPanel, false}};
    ControlId focus = ControlId::Form;
    // Each setter appends a line here, so the order tests can compare the exact sequence of calls.
    std::vector<std::string> calls;

    void ShowPanel(ControlId panel, bool on) override {
        // at() throws for a panel not in the map, so a step naming any other panel fails the test.
        shown.at(panel) = on;
        calls.push_back(std::string(on ? "show " : "hide ") + ControlName(panel));
    }
    // No real timer runs; Session::tick delivers a tick only while this flag is set.
    bool TimerRunning() const override { return timer; }
    void SetTimerRunning(bool on) override {
        timer = on;
        calls.push_back(on ? "timer on" : "timer off");
    }
    bool BoxChecked(ControlId box) const override { return boxes.at(box); }
    void SetBoxChecked(ControlId box, bool on) override {
        boxes.at(box) = on;
        calls.push_back(std::string(ControlName(box)) + (on ? " ticked" : " cleared"));
    }
    void SetStartCaption(const char* text) override {
        caption = text;
        calls.push_back(std::string("caption ") + text);
    }
    void Focus(ControlId id) override {
        focus = id;
        calls.push_back(std::string("focus ") + ControlName(id));
    }
    // The pause is only recorded, not waited for.
    void Pause(unsigned ms) override { calls.push_back("pause " + std::to_string(ms)); }
    void SetColour(ControlId id, layout::FontColour colour) override {
        char argb[16];
        // The colour is recorded as eight hex digits of ARGB, such as FFFF00FF for the pressed
        // link, or as "system".
        std::snprintf(argb, sizeof argb, "%08X", static_cast<unsigned>(colour.argb));
        calls.push_back(std::string(ControlName(id)) + " colour " + (colour.system ? "system" : argb));
    }
};

/// The window on paper with the core's state, services and views.
struct Session : CoreFixture {
    PaperWindow paper;

    /// Checks so far: each writes the host line and then "ADAPTERS INFO:  ".
    long checks() const {
        // Counting the lines that end in "ADAPTERS INFO:  ", trailing two spaces included, gives
        // one per check.
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [](const std::string& l) { return l.ends_with("ADAPTERS INFO:  "); });
    }
    void start() { PressStart(context(), paper); }
    // A tick arrives only while the timer runs.
    void tick() {
        // With the timer stopped no tick is delivered, which is why the "no tick comes" rows count
        // no check.
        if (paper.timer)
            TimerTick(context());
    }
    void run(std::span<const PanelStep> steps) {
        RunPanelSteps(steps, state, paper);
        // One panel is shown after every switch, and the focus is on a control of it.
        EXPECT_EQ(std::count_if(paper.shown.begin(), paper.shown.end(), [](const auto& p) { return p.second; }), 1);
        // The focused control's parent is found by using ControlId's value as an index into
        // layout::Controls(), and that parent must be the panel shown.
        EXPECT_TRUE(paper.shown.at(layout::Controls()[static_cast<std::size_t>(paper.focus)].parent));
    }
    void options(bool tracking) {
        run(OpenOptionsSteps());
        // The box is set directly in the map, as a user's click would leave it, so no call is
        // recorded; closing Options then reads it.
        paper.boxes.at(ControlId::CheckBox1) = tracking;
        run(CloseOptionsSteps());
    }
    void about() {
        run(OpenAboutSteps());
        run(CloseAboutSteps());
    }
};

// Each mode is reached by setup before the row's event. OneShotTimerIdle has the timer running
// from About with tracking off, and RunningViaAbout has it running from About while the caption
// stays START Scan.
enum Mode { OneShot, TrackingStopped, TrackingRunning, OneShotTimerIdle, RunningViaAbout };
enum Event { Start, Tick, OptionsBoxCleared, OptionsBoxTicked, AboutThenOk };

} // namespace

// Each row applies one event to one mode, then compares tracking, timer, caption and checks.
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
        // A fresh Session for each row keeps one row's setup and event from reaching the next.
        Session s;
        switch (row.mode) {
        case OneShot:
            break;
        case TrackingStopped:
            s.options(true);
            break;
        // Options turns tracking on, and the following START starts the timer without a check, as
        // the stopped-Start row shows.
        case TrackingRunning:
            s.options(true);
            s.start();
            break;
        // About alone turns the timer on while tracking is off, so later ticks arrive but check
        // nothing.
        case OneShotTimerIdle:
            s.about();
            break;
        case RunningViaAbout:
            s.options(true);
            s.about();
            break;
        }
        // No setup checks, so the count compared below belongs to the event alone.
        ASSERT_EQ(s.checks(), 0);
        switch (row.event) {
        case Start:
            s.start();
            break;
        case Tick:
            s.tick();
            break;
        case OptionsBoxCleared:
            s.options(false);
            break;
        case OptionsBoxTicked:
            s.options(true);
            break;
        case AboutThenOk:
            s.about();
            break;
        }
        EXPECT_EQ(s.state.TrackingOn, row.tracking);
        EXPECT_EQ(s.paper.timer, row.timer);
        EXPECT_EQ(s.paper.caption, row.caption);
        EXPECT_EQ(s.checks(), row.checks);
        // Every event ends with the main panel shown again.
        EXPECT_TRUE(s.paper.shown.at(ControlId::MainPanel));
    }
}

// Each switch in order: the pauses fall between stopping the timer (or leaving About) and changing the
// panels, and the focus goes to one exact button of the panel shown.
TEST(Tracking, EachSwitchDoesItsStepsInOrder) {
    Session s;
    // BeepOn is set so that opening Options shows it on CheckBox2, and closing can be seen
    // clearing it from the unticked box.
    s.state.BeepOn = true;
    s.run(OpenOptionsSteps());
    EXPECT_EQ(s.paper.calls, (std::vector<std::string>{"timer off", "pause 50", "hide MainPanel", "show OptionsPanel",
                                                       "CheckBox1 cleared", "CheckBox2 ticked", "focus BitBtn4"}));
    s.paper.calls.clear();
    // Ticking CheckBox1 and clearing CheckBox2 here makes closing turn tracking on, set the START
    // Scan caption and turn the beep off.
    s.paper.boxes.at(ControlId::CheckBox1) = true;
    s.paper.boxes.at(ControlId::CheckBox2) = false;
    s.run(CloseOptionsSteps());
    EXPECT_EQ(s.paper.calls, (std::vector<std::string>{"caption START Scan", "pause 50", "hide OptionsPanel",
                                                       "show MainPanel", "focus BitBtn2"}));
    EXPECT_EQ(s.state.TrackingOn, true);
    EXPECT_EQ(s.state.BeepOn, false);
    s.paper.calls.clear();
    s.run(OpenAboutSteps());
    EXPECT_EQ(s.paper.calls, (std::vector<std::string>{"timer off", "pause 50", "hide MainPanel", "show AboutPanel",
                                                       "focus AboutOkBtn"}));
    s.paper.calls.clear();
    s.run(CloseAboutSteps());
    EXPECT_EQ(s.paper.calls,
              (std::vector<std::string>{"hide AboutPanel", "pause 50", "show MainPanel", "timer on", "focus BitBtn1"}));
    // START with tracking on: the timer first, then the caption; no pause.
    s.paper.calls.clear();
    // Closing About left the timer on; resetting it lets START with tracking on show its "timer
    // on" step.
    s.paper.timer = false;
    s.start();
    EXPECT_EQ(s.paper.calls, (std::vector<std::string>{"timer on", "caption Stop Scan"}));
}

// FormCreate clears tracking's box once the controls are made; a press on the link turns it fuchsia, then
// opens the maker's page owned by the window, and a page that cannot be opened is written into the log.
TEST(Tracking, FormCreateAndTheLinkPressDoTheirSteps) {
    Session s;
    // The box is ticked beforehand so that CreateForm's clearing shows up both as a call and in
    // the box.
    s.paper.boxes.at(ControlId::CheckBox1) = true;
    CreateForm(s.context(), s.paper);
    EXPECT_EQ(s.paper.calls, (std::vector<std::string>{"CheckBox1 cleared"}));
    EXPECT_FALSE(s.paper.boxes.at(ControlId::CheckBox1));
    s.paper.calls.clear();
    // The page's owner is checked against this variable's address.
    int window = 0;
    s.rec.shellResult = 42; // opened
    PressLink(s.context(), s.paper, &window);
    // The colour change is the only window call; the opening is recorded in shellCalls.
    EXPECT_EQ(s.paper.calls, (std::vector<std::string>{"Label7 colour FFFF00FF"}));
    ASSERT_EQ(s.rec.shellCalls.size(), 1u);
    EXPECT_EQ(s.rec.shellCalls[0].owner, &window);
    EXPECT_EQ(s.rec.shellCalls[0].operation, "open");
    EXPECT_EQ(s.rec.shellCalls[0].file, MakerPageAddress);
    // A page that opened writes nothing to the log.
    EXPECT_TRUE(s.log.lines.empty());
    s.rec.shellResult = 2; // no handler
    // A failing result still makes the call, then writes one log line ending with the page's
    // address.
    PressLink(s.context(), s.paper, &window);
    EXPECT_EQ(s.rec.shellCalls.size(), 2u);
    ASSERT_EQ(s.log.lines.size(), 1u);
    EXPECT_TRUE(s.log.lines[0].ends_with(std::string("The web page ") + MakerPageAddress + " could not be opened."));
    CloseSession(s.state);
}
