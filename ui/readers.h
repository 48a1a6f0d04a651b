#pragma once
// What keyboard and screen-reader users meet beyond the layout table, decided once for every front end.

#include "core/layout.h"

namespace wenlo {

/// The name a screen reader gives a panel ("Log", "Options", "About"), or null for another control.
const char* PanelName(ControlId panel);

/// The label that names a control for screen readers (Label3, "Log:", names the log), or Form for none.
/// A front end puts the label just before the control in the order of the panel's children.
ControlId LabelOf(ControlId control);

/// The About panel's link: a link for screen readers, a tab stop just before the About panel's OK, pressed
/// by Enter and Space as by the mouse.
inline constexpr ControlId LinkControl = ControlId::Label7;
inline constexpr ControlId LinkTabsBefore = ControlId::AboutOkBtn;

} // namespace wenlo
