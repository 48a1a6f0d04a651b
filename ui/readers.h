#pragma once
// What keyboard and screen-reader users meet beyond the layout table, decided once for every front end.

#include "core/layout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wenlo {

/// The name a screen reader gives a panel, for what it is ("Main", "Options", "About"), or null for another
/// control. Each front end names every panel of the layout (Panels()) by it.
const char* PanelName(ControlId panel);

/// The label that names a control for screen readers (Label3, "Log:", names the log), or Form for none.
/// A front end puts the label just before the control in the order of the panel's children.
ControlId LabelOf(ControlId control);

/// The two blue lines, the host line (Label4) and the kind (Label5): selectable and copyable with the mouse
/// and the keyboard, and tab stops after START. The host line, when it does not fit its box, shows the host
/// name shortened with "…" and the address whole; its tooltip and its accessible name hold the whole line.
inline constexpr ControlId HostLineControl = ControlId::Label4;
inline constexpr ControlId CommentControl = ControlId::Label5;
inline constexpr bool IsSelectableLine(ControlId id) {
    return id == HostLineControl || id == CommentControl;
}

/// The label that names each line for screen readers: "IP: " the host line, "Comment: " the kind.
inline constexpr ControlId LineLabel(ControlId line) {
    return line == HostLineControl ? ControlId::Label1 : line == CommentControl ? ControlId::Label2 : ControlId::Form;
}

/// Whether a selectable line showing text is a tab stop: an empty line (the kind before the first check)
/// is none, since it would be a stop with nothing to read.
inline constexpr bool IsTabStopLine(ControlId id, bool empty) {
    return IsSelectableLine(id) && !empty;
}

/// The buttons by their role: START, Options and About on the main panel, and the Options panel's OK.
inline constexpr ControlId StartButton = ControlId::BitBtn3;
inline constexpr ControlId OptionsButton = ControlId::BitBtn2;
inline constexpr ControlId AboutButton = ControlId::BitBtn1;
inline constexpr ControlId OptionsOkButton = ControlId::BitBtn4;

/// The About panel's link: a link for screen readers, a tab stop just before the About panel's OK, pressed
/// by Enter and Space as by the mouse (PressesLink).
inline constexpr ControlId LinkControl = ControlId::Label7;
inline constexpr ControlId LinkTabsBefore = ControlId::AboutOkBtn;

/// The keys a front end tells apart for the link, from its own key codes.
enum class LinkKey { Enter, Space, Other };

/// Whether a key pressed on the focused link presses it as the mouse does: Enter or Space, without a
/// modifier key held (Shift, Ctrl, Alt).
inline constexpr bool PressesLink(LinkKey key, bool modifierHeld) {
    return !modifierHeld && (key == LinkKey::Enter || key == LinkKey::Space);
}

/// The host line ("name: address", UTF-8) as it shows in room pixels, where measure gives the pixels a
/// text takes in the line's font: the whole line when it fits; otherwise the name, shortened by whole
/// characters, with "…", and the address after the last ": " whole (a line without ": " is shortened as
/// a name). What measure counts (the measured extent, what the control really paints) is the front end's.
std::string FitHostLine(const std::string& line, int room, const std::function<int(const std::string&)>& measure);

/// A selectable line is announced to screen readers when it is set to a text that differs from the one it
/// shows, and only then: the same line again is no news.
inline bool AnnouncesChange(ControlId line, const std::string& before, const std::string& after) {
    return IsSelectableLine(line) && before != after;
}

/// What copying a selectable line puts on the clipboard in place of its selection: the whole line (whole)
/// when the selection, from selectionStart to selectionEnd in characters of the text shown (shownLength
/// characters), covers all of it; nothing (the control copies its selection) otherwise. A shortened host
/// line so copies the line the reader reads whole in its tooltip and accessible name.
std::optional<std::string> CopiedInstead(ControlId line, const std::string& whole, int selectionStart, int selectionEnd,
                                         int shownLength);

/// The children of parent (a panel, or Form for the window's own) in the order Tab and screen readers
/// meet them. A panel's: by their tab order (those without one after, in the list's order), each label
/// just before the control it names (LabelOf), and the link just before LinkTabsBefore. The window's own
/// that come after the panels: each selectable line after the label that names it (LineLabel), host line
/// first. A front end orders its controls by it; those that take no focus (an empty line) it passes over.
std::vector<ControlId> TabSequence(ControlId parent);

/// The control that has the focus when the window first shows: the first in TabSequence of the panel
/// shown and enabled at the start that takes the focus (the log, on the main panel); the other panels are
/// disabled, and the window's own lines come after the panels.
ControlId FirstFocus();

} // namespace wenlo
