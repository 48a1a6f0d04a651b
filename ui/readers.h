#pragma once
// What keyboard and screen-reader users meet beyond the layout table, decided once for every front end.

#include "core/layout.h"

namespace wenlo {

/// The name a screen reader gives a panel ("Log", "Options", "About"), or null for another control.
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

/// The About panel's link: a link for screen readers, a tab stop just before the About panel's OK, pressed
/// by Enter and Space as by the mouse.
inline constexpr ControlId LinkControl = ControlId::Label7;
inline constexpr ControlId LinkTabsBefore = ControlId::AboutOkBtn;

/// Where a line or a character of the log is after count of them were removed from first on: one before the
/// removed run stays, one after it moves up by count, one inside it lands on first. Both front ends keep the
/// reader's first line in view and the selection with this when old lines are trimmed.
inline constexpr int AfterRemoval(int index, int first, int count) {
    return index < first ? index : index >= first + count ? index - count : first;
}

} // namespace wenlo
