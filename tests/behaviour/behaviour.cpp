/*
 * Holds the table of desktop-behaviour rows and the runner that plays one row against a Person.
 * Each row is a list of Line records built by small helpers. Doing lines call the Person's
 * actions; reading lines compare what the Person reports with the line's text or number. RunRow
 * walks a row's lines in order and collects one message per mismatch instead of stopping, so later
 * lines still run after a fault. The only state carried between lines is the log's top line
 * remembered at the last ScrollLog, which later LogTop lines compare against.
 */
#include "behaviour/behaviour.h"

#include "core/product.h"
#include "ui/colours.h"

#include <sstream>

namespace wenlo::test {

namespace {

using enum ControlId;

Line click(ControlId c) {
    return {Act::Click, c};
}
Line press(Key k) {
    return {Act::Press, Form, k};
}
// Line fields are filled in declaration order, so a line that needs only the later text or number
// must spell out the control, key and scheme first. Here these are their default values, and
// RunRow ignores them for this act.
Line ticks(std::uint32_t n) {
    return {Act::Tick, Form, Key::Enter, Scheme::Light, "", n};
}
// RunRow turns the number into the last byte of 192.168.1.x, and 0 into 127.0.0.1. The rows expect
// the loopback address to read as "Not connected (Local)".
Line network(const char* host, std::uint32_t lastByte) {
    return {Act::Network, Form, Key::Enter, Scheme::Light, host, lastByte};
}
Line scheme(Scheme s) {
    return {Act::SetScheme, Form, Key::Enter, s};
}
// The general reading line: control, expected text and expected number. Key and scheme stay at
// their defaults, since no reading act uses them.
Line read(Act act, ControlId c, const char* text = "", std::uint32_t number = 0) {
    return {act, c, Key::Enter, Scheme::Light, text, number};
}
Line focus(ControlId c) {
    return read(Act::Focus, c);
}
Line panel(ControlId c) {
    return read(Act::Panel, c);
}
Line heard(const char* lines) {
    return read(Act::Heard, Form, lines);
}
Line text(ControlId c, const char* shown) {
    return read(Act::Text, c, shown);
}
Line ticked(ControlId box, bool on) {
    // A yes/no expectation travels as number 1 or 0, matching RunRow's number != 0 test.
    return read(Act::Ticked, box, "", on ? 1 : 0);
}
Line failPause(const char* message) {
    return read(Act::FailPause, Form, message);
}
Line errorBoxes(const char* lines) {
    return read(Act::ErrorBox, Form, lines);
}
Line beeps(std::uint32_t n) {
    return read(Act::Beeps, Form, "", n);
}
// The arguments are '\n'-separated; RunRow splits them into one argument per line before starting
// the program.
Line started(const char* arguments) {
    return read(Act::Started, Form, arguments);
}

// LongLine is LongName followed by the address that network(LongName, 20) gives. The row can then
// check that the shortened label still ends with the address, while the tooltip, the accessible
// name and a full copy hold the whole line.
const char* const LongName = "a-very-long-host-name-given-by-the-office-network-administrator-x";
const char* const FirstLine = "5/13/2010 9:05:07 AM: first-pc: 192.168.1.20";
const char* const LongLine = "a-very-long-host-name-given-by-the-office-network-administrator-x: 192.168.1.20";

const std::vector<Row> TableRows = {
    {.name = "a. Enter presses the button the program put the focus on",
     .lines = {click(BitBtn2), panel(OptionsPanel), focus(BitBtn4), press(Key::Enter), panel(MainPanel), focus(BitBtn2),
               press(Key::Enter), panel(OptionsPanel), focus(BitBtn4), press(Key::Space), panel(MainPanel),
               focus(BitBtn2), click(BitBtn1), panel(AboutPanel), focus(AboutOkBtn), press(Key::Enter),
               panel(MainPanel), focus(BitBtn1)}},
    {.name = "b. While tracking runs, the log keeps the reader's place and selection",
     .lines = {click(BitBtn2),
               click(CheckBox1),
               click(BitBtn4),
               click(BitBtn3),
               read(Act::Text, BitBtn3, "Stop Scan"),
               ticks(12),
               {Act::SelectInLog, Form, Key::Enter, Scheme::Light, "office-pc", 0},
               {Act::ScrollLog, Form, Key::Enter, Scheme::Light, "", 3},
               ticks(3),
               read(Act::LogTop, Form),
               read(Act::LogSelected, Form, "office-pc")}},
    {.name = "c. The About link is a link that Tab reaches and Enter and Space press",
     .lines = {click(BitBtn1), focus(AboutOkBtn), press(Key::BackTab), focus(Label7), read(Act::FocusCue, Label7),
               read(Act::Role, Label7, "link"), read(Act::OpenedLink, Form, "", 0), press(Key::Enter),
               read(Act::OpenedLink, Form, "", 1), press(Key::Space), read(Act::OpenedLink, Form, "", 2), focus(Label7),
               press(Key::Tab), focus(AboutOkBtn), read(Act::Tip, Label7, ProductMakerPage)}},
    {.name = "d. A long host name gives way to the address; both lines can be read whole and copied",
     .lines = {network(LongName, 20),
               click(BitBtn3),
               read(Act::TextEnds, Label4, ": 192.168.1.20"),
               read(Act::TextShortened, Label4, LongLine),
               read(Act::Tip, Label4, LongLine),
               read(Act::Name, Label4, LongLine),
               {Act::CopyAll, Label4},
               read(Act::Copied, Form, LongLine),
               {Act::CopyAll, Label5},
               read(Act::Copied, Form, "Probably Grey (LAN)")}},
    {.name = "e. Activated again, the window gives the focus back to the control that had it",
     .lines = {click(BitBtn2),
               press(Key::Tab),
               focus(CheckBox1),
               {Act::SwitchAway},
               focus(CheckBox1),
               click(BitBtn4),
               focus(BitBtn2),
               press(Key::Tab),
               focus(BitBtn3),
               {Act::SwitchAway},
               focus(BitBtn3)}},
    {.name = "f. Screen readers meet named panels, a labelled log, and the address when it changes",
     .lines = {read(Act::Name, MainPanel, "Main"),
               read(Act::Name, OptionsPanel, "Options"),
               read(Act::Name, AboutPanel, "About"),
               read(Act::LabelIs, Memo1, "Log:"),
               read(Act::LabelIs, Label4, "IP: "),
               read(Act::LabelIs, Label5, "Comment: "),
               heard(""),
               click(BitBtn3),
               heard("office-pc: 192.168.1.20\nProbably Grey (LAN)"),
               click(BitBtn3),
               heard(""),
               click(BitBtn2),
               click(CheckBox1),
               click(BitBtn4),
               click(BitBtn3),
               ticks(2),
               heard(""),
               network("office-pc", 0),
               ticks(1),
               heard("office-pc: 127.0.0.1\nNot connected (Local)"),
               ticks(2),
               heard("")}},
    {.name = "g. The coloured texts keep the layout's colours on light faces and are readable on dark ones",
     .lines = {scheme(Scheme::Light), read(Act::ExactColour, Label1, "", 0x000000),
               read(Act::ExactColour, Label4, "", 0x0000FF), read(Act::ExactColour, Label5, "", 0x0000FF),
               read(Act::ExactColour, Label7, "", 0x0000FF), scheme(Scheme::Dark), read(Act::Readable, Label1),
               read(Act::Readable, Label2), read(Act::Readable, Label4), read(Act::Readable, Label5),
               read(Act::Readable, Label7), scheme(Scheme::Light), read(Act::ExactColour, Label1, "", 0x000000),
               read(Act::ExactColour, Label4, "", 0x0000FF)}},
    {.name = "h. Escape does nothing: Options and About are left only through their own OK",
     .lines = {press(Key::Escape),
               panel(MainPanel),
               click(BitBtn2),
               panel(OptionsPanel),
               focus(BitBtn4),
               click(CheckBox1),
               press(Key::Escape),
               panel(OptionsPanel),
               ticked(CheckBox1, true),
               press(Key::Tab),
               press(Key::Escape),
               panel(OptionsPanel),
               click(BitBtn4),
               panel(MainPanel),
               text(BitBtn3, "START Scan"),
               click(BitBtn1),
               panel(AboutPanel),
               focus(AboutOkBtn),
               press(Key::Escape),
               panel(AboutPanel),
               focus(AboutOkBtn),
               press(Key::BackTab),
               focus(Label7),
               press(Key::Escape),
               panel(AboutPanel),
               read(Act::OpenedLink, Form, "", 0),
               click(AboutOkBtn),
               panel(MainPanel),
               focus(BitBtn1)}},
    {.name = "i. Before the first check Tab passes over the empty kind line; after it, the kind is a stop",
     .lines = {click(BitBtn2),
               press(Key::Enter),
               focus(BitBtn2),
               press(Key::Tab),
               focus(BitBtn3),
               press(Key::Tab),
               focus(Label4),
               press(Key::Tab),
               focus(Memo1),
               press(Key::Escape),
               panel(MainPanel),
               focus(Memo1),
               press(Key::BackTab),
               focus(Label4),
               press(Key::BackTab),
               focus(BitBtn3),
               press(Key::Enter),
               read(Act::Text, Label5, "Probably Grey (LAN)"),
               press(Key::Tab),
               focus(Label4),
               press(Key::Tab),
               focus(Label5),
               read(Act::Name, Label5, "Probably Grey (LAN)")}},
    {.name = "l. Tabbing into the log selects nothing there, and its selection shows only while it has the focus",
     .lines = {click(BitBtn3),
               click(BitBtn3),
               click(BitBtn3),
               click(BitBtn3),
               click(BitBtn3),
               click(BitBtn3),
               click(BitBtn1),
               press(Key::Enter),
               focus(BitBtn1),
               {Act::ScrollLog, Form, Key::Enter, Scheme::Light, "", 2},
               press(Key::BackTab),
               focus(Memo1),
               read(Act::LogSelected, Form, ""),
               read(Act::LogHighlight, Form, "", 0),
               read(Act::LogTop, Form),
               press(Key::Tab),
               focus(BitBtn1),
               read(Act::LogHighlight, Form, "", 0),
               {Act::SelectInLog, Form, Key::Enter, Scheme::Light, "office-pc", 0},
               read(Act::LogHighlight, Form, "", 0),
               press(Key::BackTab),
               focus(Memo1),
               read(Act::LogSelected, Form, "office-pc"),
               read(Act::LogHighlight, Form, "", 1),
               press(Key::Tab),
               focus(BitBtn1),
               read(Act::LogSelected, Form, "office-pc"),
               read(Act::LogHighlight, Form, "", 0)}},
    {.name = "o. The Options boxes show the options, are ticked from the keyboard, and only OK stores them",
     .lines = {click(BitBtn2),
               // The first opening shows the options as the program starts: tracking off, beeping on.
               ticked(CheckBox1, false), ticked(CheckBox2, true), press(Key::Tab), focus(CheckBox1), press(Key::Space),
               ticked(CheckBox1, true), press(Key::Tab), focus(CheckBox2), press(Key::Space), ticked(CheckBox2, false),
               click(BitBtn4), panel(MainPanel), text(BitBtn3, "START Scan"), click(BitBtn2), ticked(CheckBox1, true),
               ticked(CheckBox2, false), click(CheckBox1), click(CheckBox2), click(BitBtn4), text(BitBtn3, "START"),
               click(BitBtn2), ticked(CheckBox1, false), ticked(CheckBox2, true)}},
    {.name = "s. About stops the timer and its OK starts it again, whatever START reads",
     .lines = {click(BitBtn2), click(CheckBox1), click(BitBtn4), click(BitBtn3), text(BitBtn3, "Stop Scan"),
               text(Label4, "Not  Defined"), ticks(1), text(Label4, "office-pc: 192.168.1.20"), click(BitBtn1),
               network("office-pc", 0), ticks(2), text(Label4, "office-pc: 192.168.1.20"), click(AboutOkBtn),
               text(Label4, "office-pc: 192.168.1.20"), text(BitBtn3, "Stop Scan"), ticks(1),
               text(Label4, "office-pc: 127.0.0.1"),
               // Stopped by START, the timer runs again after About's OK although START still reads "START Scan".
               click(BitBtn3), text(BitBtn3, "START Scan"), network("office-pc", 20), ticks(1),
               text(Label4, "office-pc: 127.0.0.1"), click(BitBtn1), click(AboutOkBtn), text(BitBtn3, "START Scan"),
               ticks(1), text(Label4, "office-pc: 192.168.1.20"), click(BitBtn3), text(BitBtn3, "START Scan"),
               network("office-pc", 0), ticks(1), text(Label4, "office-pc: 192.168.1.20")}},
    {.name = "t. Tab goes from START through the two blue lines and round to the log; on the About panel to the link",
     .lines =
         {// Before the first check the kind line is empty and no stop.
          click(BitBtn2),      click(BitBtn4),  focus(BitBtn2),      press(Key::Tab),     focus(BitBtn3),
          press(Key::Tab),     focus(Label4),   press(Key::Tab),     focus(Memo1),        click(BitBtn3),
          click(BitBtn2),      click(BitBtn4),  focus(BitBtn2),      press(Key::Tab),     focus(BitBtn3),
          press(Key::Tab),     focus(Label4),   press(Key::Tab),     focus(Label5),       press(Key::Tab),
          focus(Memo1),        press(Key::Tab), focus(BitBtn1),      press(Key::BackTab), focus(Memo1),
          press(Key::BackTab), focus(Label5),   press(Key::BackTab), focus(Label4),       press(Key::BackTab),
          focus(BitBtn3),      click(BitBtn1),  focus(AboutOkBtn),   press(Key::Tab),     focus(Label4),
          press(Key::Tab),     focus(Label5),   press(Key::Tab),     focus(Label7),       press(Key::Tab),
          focus(AboutOkBtn)}},
    {.name = "u. The window opens with the focus on the log, which selects nothing",
     .lines = {focus(Memo1), read(Act::LogSelected, Form), press(Key::Tab), focus(BitBtn1)}},
    {.name = "v. The first check beeps, and so does each that finds another address; Beep ON off keeps it quiet",
     .lines = {beeps(0),         click(BitBtn3), beeps(1),
               click(BitBtn3),   beeps(0),       network("office-pc", 0),
               click(BitBtn3),   beeps(1),       click(BitBtn2),
               click(CheckBox1), click(BitBtn4), click(BitBtn3),
               ticks(1),         beeps(0),       network("office-pc", 20),
               ticks(1),         beeps(1),       ticks(1),
               beeps(0),         click(BitBtn2), click(CheckBox2),
               click(BitBtn4),   click(BitBtn3), network("office-pc", 0),
               ticks(1),         beeps(0),       text(Label4, "office-pc: 127.0.0.1")}},
    {.name = "w. Before an entry, a log past 70 lines drops its oldest lines but the first, eleven at a time",
     .lines = {network("first-pc", 20), click(BitBtn3), read(Act::LogLine, Form, FirstLine, 0),
               network("office-pc", 20), click(BitBtn2), click(CheckBox1), click(BitBtn4), click(BitBtn3),
               // Each check writes three entries and the closing line: 18 checks, 72 lines.
               ticks(17), read(Act::LogLength, Form, "", 72), ticks(1), read(Act::LogLength, Form, "", 72 - 11 + 4),
               read(Act::LogLine, Form, FirstLine, 0)}},
    {.name = "x. An error in a handler shows the error box; after its OK the program goes on",
     .lines = {failPause("The pause failed"), click(BitBtn2), errorBoxes("The pause failed."), panel(MainPanel),
               click(BitBtn2), errorBoxes(""), panel(OptionsPanel), focus(BitBtn4)}},
    {.name = "y. An ignored argument: the program opens its window whatever it is started with",
     .lines = {started("notes.txt\n--verbose"),
               // The toolkit's own options neither act nor refuse.
               started("-platform\noffscreen\n-qwindowtitle\nOther\n-reverse")}},
};

// The output is not zero-padded and is in lower case, so 0x000000 prints as #0 and 0x0000FF as
// #ff. The text appears only in fault messages.
std::string hex(std::uint32_t rgb) {
    std::ostringstream s;
    s << "#" << std::hex << rgb;
    return s.str();
}

// Puts '\n' between lines and none at the end, matching the '\n'-separated texts of Heard and
// ErrorBox lines. An empty list gives "", which is how those lines expect "none".
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += (all.empty() ? "" : "\n") + l;
    return all;
}

} // namespace

// The span views the static table, so it remains valid for the whole test run.
std::span<const Row> BehaviourRows() {
    return TableRows;
}

std::vector<std::string> RunRow(const Row& row, Person& p) {
    std::vector<std::string> faults;
    std::string topLine;
    // step is raised before each line runs, so lines are counted from 1 and a message names the
    // line that was being checked.
    int step = 0;
    // A fault only records a message: the line number, what was read, then the expected and actual
    // texts. The row continues after it.
    auto fault = [&](const std::string& what, const std::string& expected, const std::string& got) {
        faults.push_back("line " + std::to_string(step) + ": " + what + ": expected \"" + expected + "\", got \"" +
                         got + "\"");
    };
    for (const Line& l : row.lines) {
        ++step;
        const std::string name = ControlName(l.control);
        // A reading that should be the line's text, asked of the window once.
        const auto reads = [&](const std::string& what, const std::string& got) {
            // The comparison is exact, so a line whose text is left empty expects an empty
            // reading.
            if (got != l.text)
                fault(what, l.text, got);
        };
        // Doing acts change the window or the fake services. Reading acts only query the Person
        // and report a mismatch.
        switch (l.act) {
        case Act::Click:
            p.Click(l.control);
            break;
        case Act::Press:
            p.Press(l.key);
            break;
        case Act::Tick:
            // A Tick line sends number ticks one after another, so ticks(0) sends none.
            for (std::uint32_t i = 0; i < l.number; ++i)
                p.Tick();
            break;
        case Act::Network:
            // The host keeps exactly one address. A number above 255 keeps only its low byte
            // through the uint8_t conversion.
            p.Host().name = l.text;
            p.Host().addresses = {l.number ? std::array<std::uint8_t, 4>{192, 168, 1, std::uint8_t(l.number)}
                                           : std::array<std::uint8_t, 4>{127, 0, 0, 1}};
            break;
        case Act::SetScheme:
            p.SetScheme(l.scheme);
            break;
        case Act::SwitchAway:
            p.SwitchAwayAndBack();
            break;
        case Act::ScrollLog:
            // The top line is read right after scrolling and remembered. A later LogTop line then
            // checks that ticks or focus changes left the view where the person put it.
            p.ScrollLogTo(static_cast<int>(l.number));
            topLine = p.LogTopLine();
            break;
        case Act::SelectInLog:
            p.SelectInLog(static_cast<int>(l.number), l.text);
            break;
        case Act::CopyAll:
            p.CopyAllOf(l.control);
            break;
        case Act::Focus:
            // Focus and panel readings compare control ids, and report both sides by ControlName.
            if (p.Focused() != l.control)
                fault("the focus", name, ControlName(p.Focused()));
            break;
        case Act::Panel:
            if (p.ShownPanel() != l.control)
                fault("the panel shown", name, ControlName(p.ShownPanel()));
            break;
        case Act::Text:
            reads(name + " shows", p.ShownText(l.control));
            break;
        case Act::TextEnds:
            if (!p.ShownText(l.control).ends_with(l.text))
                fault(name + " shows a text ending", l.text, p.ShownText(l.control));
            break;
        case Act::TextShortened: {
            const std::string shown = p.ShownText(l.control);
            // A shortened text must both differ from the full text and contain the mark searched
            // for here. Failing either test gives one fault.
            if (shown == l.text || shown.find("\xE2\x80\xA6") == std::string::npos)
                fault(name + " shows a shortened text of", l.text, shown);
            break;
        }
        case Act::Tip:
            reads(name + "'s tooltip", p.Tooltip(l.control));
            break;
        case Act::Copied:
            reads("the clipboard", p.Clipboard());
            break;
        case Act::Name:
            reads(name + "'s accessible name", p.AccessibleName(l.control));
            break;
        case Act::Role:
            reads(name + "'s accessible role", p.AccessibleRole(l.control));
            break;
        case Act::LabelIs:
            reads(name + " labelled by", p.LabelledBy(l.control));
            break;
        case Act::FocusCue:
            if (!p.ShowsFocusCue(l.control))
                fault(name + " shows a focus cue", "yes", "no");
            break;
        case Act::Heard:
            reads("heard", joined(p.Heard()));
            break;
        case Act::LogTop:
            // Compares with the top line remembered at this row's last ScrollLog. With no
            // ScrollLog before it, the remembered text is empty.
            if (p.LogTopLine() != topLine)
                fault("the log's first line in view", topLine, p.LogTopLine());
            break;
        case Act::LogSelected:
            reads("the log's selection", p.LogSelection());
            break;
        case Act::LogHighlight:
            // For a yes/no reading a mismatch can only be the opposite value, so the actual text
            // in the message is derived from the expected one.
            if (p.LogShowsSelection() != (l.number != 0))
                fault("the log draws a selection", l.number ? "yes" : "no", l.number ? "no" : "yes");
            break;
        case Act::ExactColour:
            if (p.TextColour(l.control) != l.number)
                fault(name + "'s colour", hex(l.number), hex(p.TextColour(l.control)));
            break;
        case Act::Readable: {
            // The ratio is cut to its first four characters for the message; for example,
            // std::to_string gives "3.141592", which is shown as "3.14".
            const double ratio = ContrastRatio(p.TextColour(l.control), p.FaceColour(l.control));
            if (ratio < ReadableContrast)
                fault(name + "'s contrast", ">= 4.5 : 1",
                      std::to_string(ratio).substr(0, 4) + " : 1 (" + hex(p.TextColour(l.control)) + " on " +
                          hex(p.FaceColour(l.control)) + ")");
            break;
        }
        case Act::FailPause:
            p.FailNextPause(l.text);
            break;
        case Act::Ticked:
            if (p.Ticked(l.control) != (l.number != 0))
                fault(name + " ticked", l.number ? "yes" : "no", l.number ? "no" : "yes");
            break;
        case Act::ErrorBox: {
            // Each line of the row's text gets the product title and ": " in front, and the lines
            // are joined by '\n' to match the "<caption>: <text>" form the Person returns. For
            // example, "The pause failed." becomes ProductTitle + ": The pause failed.", and an
            // empty row text expects no boxes at all.
            std::string expected;
            std::istringstream lines(l.text);
            for (std::string line; std::getline(lines, line);)
                expected += (expected.empty() ? "" : "\n") + std::string(ProductTitle) + ": " + line;
            if (const std::string got = joined(p.ErrorBoxes()); got != expected)
                fault("the error boxes", expected, got);
            break;
        }
        case Act::Beeps:
            // Beeps counts only since the previous call, so each beeps line checks just the
            // actions after the last one.
            if (const int got = p.Beeps(); got != static_cast<int>(l.number))
                fault("beeps", std::to_string(l.number), std::to_string(got));
            break;
        case Act::LogLength:
            if (const std::size_t got = p.LogLines().size(); got != l.number)
                fault("the log's lines", std::to_string(l.number), std::to_string(got));
            break;
        case Act::LogLine: {
            // When the index is past the end, the actual text reports the log's size instead, so
            // the reading fails with a readable message rather than indexing out of range.
            const std::vector<std::string> lines = p.LogLines();
            reads("the log's line " + std::to_string(l.number),
                  l.number < lines.size() ? lines[l.number] : "(the log holds " + std::to_string(lines.size()) + ")");
            break;
        }
        case Act::Started: {
            std::vector<std::string> arguments;
            // Each '\n'-separated line becomes one argument, in order. The started program must
            // show a window captioned like the layout's form, and an empty caption is reported as
            // "(none)".
            std::istringstream lines(l.text);
            for (std::string line; std::getline(lines, line);)
                arguments.push_back(line);
            if (const std::string caption = p.StartProgram(arguments); caption != layout::Form().caption)
                fault("the window of the program started with\n" + std::string(l.text), layout::Form().caption,
                      caption.empty() ? "(none)" : caption);
            break;
        }
        case Act::OpenedLink:
            // Unlike beeps, this reading counts every address opened so far, so successive
            // OpenedLink lines expect 0, then 1, then 2.
            if (p.Opened().size() != l.number)
                fault("addresses opened", std::to_string(l.number), std::to_string(p.Opened().size()));
            break;
        }
    }
    // An empty result means every reading in the row matched.
    return faults;
}

} // namespace wenlo::test
