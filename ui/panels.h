#pragma once
// The ways into the Options and About panels and back, the window's creation and a press on the About
// panel's link, as ordered steps that each front end carries out. Each panel is left only through the
// button on it: Escape does nothing anywhere.

#include "core/layout.h"

#include <span>

namespace wenlo {

enum class PanelAction {
    StopTimer,    ///< the tracking timer stops
    StartTimer,   ///< the tracking timer runs (a fresh interval when it was stopped)
    Pause,        ///< Sleep(PanelPauseMilliseconds)
    Leave,        ///< the panel is disabled and hidden
    Enter,        ///< the panel is enabled and shown
    LoadOptions,  ///< the Options boxes take the tracking and beep flags
    StoreOptions, ///< the flags and START's caption follow the boxes ("START Scan" with tracking on, else "START")
    Focus,        ///< the control takes the focus
    Untick,       ///< the box is cleared
    Colour,       ///< the control's text takes the step's colour
};

struct PanelStep {
    PanelAction action;
    ControlId control = ControlId::Form; ///< the panel or the control the step acts on
    layout::FontColour colour{};         ///< Colour: the colour the text takes
};

inline constexpr unsigned PanelPauseMilliseconds = 50;

/// The layout's panels, in the layout's order.
std::span<const ControlId> Panels();

/// Options (BitBtn2): from the main panel to the Options panel.
std::span<const PanelStep> OpenOptionsSteps();
/// The Options panel's OK (BitBtn4): back to the main panel.
std::span<const PanelStep> CloseOptionsSteps();
/// About (BitBtn1): from the main panel to the About panel.
std::span<const PanelStep> OpenAboutSteps();
/// The About panel's OK (AboutOkBtn): back to the main panel; the timer runs again.
std::span<const PanelStep> CloseAboutSteps();
/// FormCreate, once every control is made: tracking's box starts cleared.
std::span<const PanelStep> FormCreateSteps();
/// A press on the About panel's link (Label7MouseDown), before the maker's page is opened: the link turns
/// fuchsia, as a visited link, for the rest of the run.
std::span<const PanelStep> LinkPressSteps();

} // namespace wenlo
