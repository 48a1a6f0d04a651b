/*
 * Holds each panel switch as a fixed, ordered step table returned by span. It finds the layout's
 * panels once by scanning layout::Controls().
 */
#include "ui/panels.h"

#include <vector>

namespace wenlo {

namespace {

using enum PanelAction;
using enum ControlId;

// LoadOptions runs after the Options panel is entered, and the focus lands on its OK button.
constexpr PanelStep OpenOptions[] = {
    {StopTimer}, {Pause}, {Leave, MainPanel}, {Enter, OptionsPanel}, {LoadOptions}, {Focus, BitBtn4},
};
// The boxes are stored before the panel is left; unlike CloseAbout, no step starts the timer
// again.
constexpr PanelStep CloseOptions[] = {
    {StoreOptions}, {Pause}, {Leave, OptionsPanel}, {Enter, MainPanel}, {Focus, BitBtn2},
};
constexpr PanelStep OpenAbout[] = {
    {StopTimer}, {Pause}, {Leave, MainPanel}, {Enter, AboutPanel}, {Focus, AboutOkBtn},
};
// Here the panel is left before the pause, not after it.
constexpr PanelStep CloseAbout[] = {
    {Leave, AboutPanel}, {Pause}, {Enter, MainPanel}, {StartTimer}, {Focus, BitBtn1},
};
constexpr PanelStep FormCreateRun[] = {
    {Untick, CheckBox1},
};
constexpr PanelStep LinkPress[] = {
    {.action = Colour, .control = Label7, .colour = layout::clFuchsia},
};

} // namespace

std::span<const ControlId> Panels() {
    // Filled on the first call only; the span stays valid because the vector is static.
    static const std::vector<ControlId> panels = [] {
        std::vector<ControlId> found;
        for (const layout::Control& c : layout::Controls()) {
            if (layout::KindOf(c.id) == layout::Kind::Panel)
                found.push_back(c.id);
        }
        return found;
    }();
    return panels;
}

std::span<const PanelStep> FormCreateSteps() {
    return FormCreateRun;
}
std::span<const PanelStep> LinkPressSteps() {
    return LinkPress;
}
std::span<const PanelStep> OpenOptionsSteps() {
    return OpenOptions;
}
std::span<const PanelStep> CloseOptionsSteps() {
    return CloseOptions;
}
std::span<const PanelStep> OpenAboutSteps() {
    return OpenAbout;
}
std::span<const PanelStep> CloseAboutSteps() {
    return CloseAbout;
}

} // namespace wenlo
