#pragma once
// The desktop behaviour of the window, written once: rows of what a person does (a click, a key, a tick
// of the timer, a change of the network or of the colour scheme) and what they then read or hear. Each
// front end's test runs every row through a Person on its real window (tests/qt/test_behaviour.cpp,
// tests/win32/test_behaviour.cpp), so that the windows cannot differ where a person would notice.

#include "core/layout.h"
#include "fixtures/fake_services.h"
#include "ui/colours.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wenlo::test {

enum class Key { Enter, Space, Tab, BackTab, Escape };

/// A colour scheme: a light face (the layout's colours stay as they are) or a dark one (high contrast).
enum class Scheme { Light, Dark };

/// The light and the dark scheme as the drivers set them: face, text, link (0xRRGGBB).
inline constexpr SchemeColours kLightScheme{0xF0F0F0, 0x000000, 0x0066CC};
inline constexpr SchemeColours kDarkScheme{0x000000, 0xFFFFFF, 0xFFFF00};

/// A person at the window: what they do and what they read or hear. A driver implements it on a window.
class Person {
public:
    virtual ~Person() = default;
    /// The host lookup the window's checks ask.
    virtual FakeHost& Host() = 0;
    // What the person does.
    virtual void Click(ControlId control) = 0;
    /// A key to the focused control, as the keyboard delivers it to the window.
    virtual void Press(Key key) = 0;
    /// A tick of the tracking timer; nothing when the timer does not run.
    virtual void Tick() = 0;
    virtual void SetScheme(Scheme scheme) = 0;
    /// Another window becomes active, then this one again.
    virtual void SwitchAwayAndBack() = 0;
    /// Scrolls the log so that this line is the first in view.
    virtual void ScrollLogTo(int line) = 0;
    /// Selects the first occurrence of part in a line of the log with the mouse.
    virtual void SelectInLog(int line, const std::string& part) = 0;
    /// Selects all of a control's text with the keyboard and copies it.
    virtual void CopyAllOf(ControlId control) = 0;
    // What the person reads or hears.
    virtual ControlId Focused() = 0;
    /// The panel shown and enabled (MainPanel, OptionsPanel or AboutPanel), Form when not one.
    virtual ControlId ShownPanel() = 0;
    /// The text a control shows on screen.
    virtual std::string ShownText(ControlId control) = 0;
    virtual std::string Tooltip(ControlId control) = 0;
    virtual std::string Clipboard() = 0;
    /// What a screen reader says the control is: its name and its role ("link", "grouping", "text"...).
    virtual std::string AccessibleName(ControlId control) = 0;
    virtual std::string AccessibleRole(ControlId control) = 0;
    /// The text of the label a screen reader names the control by (empty for none).
    virtual std::string LabelledBy(ControlId control) = 0;
    /// Whether the control draws a focus cue while it has the focus.
    virtual bool ShowsFocusCue(ControlId control) = 0;
    /// The texts a screen reader announced since the last call, in order.
    virtual std::vector<std::string> Heard() = 0;
    /// The first line in the log's view and the selected text.
    virtual std::string LogTopLine() = 0;
    virtual std::string LogSelection() = 0;
    /// Whether the log draws a selection (in the highlight colour) on screen.
    virtual bool LogShowsSelection() = 0;
    /// The colour a control's text is drawn in, and the face it is drawn on (0xRRGGBB).
    virtual std::uint32_t TextColour(ControlId control) = 0;
    virtual std::uint32_t FaceColour(ControlId control) = 0;
    /// Addresses the window asked the system to open.
    virtual std::vector<std::string> Opened() = 0;
    /// The beeps the window played since the last call.
    virtual int Beeps() = 0;
    /// The log's lines as the control holds them.
    virtual std::vector<std::string> LogLines() = 0;

    // The Options boxes and the error box.
    /// The system fails the window's next pause with an error of this message.
    virtual void FailNextPause(const std::string& message) = 0;
    /// Whether a check box is ticked.
    virtual bool Ticked(ControlId box) = 0;
    /// The error boxes shown since the last call, each as "<caption>: <text>", in order; the person read
    /// each and pressed its OK.
    virtual std::vector<std::string> ErrorBoxes() = 0;
};

/// What a line of a row does or checks.
enum class Act {
    // Doing.
    Click,       ///< control
    Press,       ///< key
    Tick,        ///< number: how many ticks
    Network,     ///< text: host name, number: the address's last byte in 192.168.1.x (0: 127.0.0.1)
    SetScheme,   ///< scheme
    SwitchAway,  ///< another window, then back
    ScrollLog,   ///< number: the line first in view
    SelectInLog, ///< number: line; text: the selected part of it (its first occurrence)
    CopyAll,     ///< control
    // Reading and hearing.
    Focus,         ///< control has the focus
    Panel,         ///< control is the panel shown
    Text,          ///< control shows text
    TextEnds,      ///< control shows a text that ends with text
    TextShortened, ///< control shows a text with "…" that is not the whole of text
    Tip,           ///< control's tooltip is text
    Copied,        ///< the clipboard holds text
    Name,          ///< control's accessible name is text
    Role,          ///< control's accessible role is text
    LabelIs,       ///< control is labelled by text
    FocusCue,      ///< control shows a focus cue
    Heard,         ///< the texts announced since the last Heard are text's lines ('\n'-separated; "" for none)
    LogTop,        ///< the log's first line in view is text
    LogSelected,   ///< the log's selection is text
    LogHighlight,  ///< the log draws a selection (number 1) or none (0)
    ExactColour,   ///< control's text is drawn in number (0xRRGGBB)
    Readable,      ///< control's text has a contrast of at least 4.5:1 against its face
    OpenedLink,    ///< the window asked to open number addresses so far
    Beeps,         ///< the window beeped number times since the last Beeps
    LogLength,     ///< the log holds number lines
    LogLine,       ///< the log's line number is text
    // The Options boxes and the error box.
    FailPause, ///< doing: the window's next pause fails with an error whose message is text
    Ticked,    ///< control (a check box) is ticked (number 1) or not (number 0)
    ErrorBox,  ///< the error boxes shown since the last ErrorBox, captioned with the program's title, held
               ///< text's lines ('\n'-separated; "" for none); each was closed with its OK
};

struct Line {
    Act act;
    ControlId control = ControlId::Form;
    Key key = Key::Enter;
    Scheme scheme = Scheme::Light;
    const char* text = "";
    std::uint32_t number = 0;
};

struct Row {
    const char* name;
    std::vector<Line> lines;
};

/// Every row of the table.
std::span<const Row> BehaviourRows();

/// Runs a row through a person; each reading that differs from the row is one message in the result.
std::vector<std::string> RunRow(const Row& row, Person& person);

} // namespace wenlo::test
