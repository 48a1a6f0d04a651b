#include "ui/panels.h"

namespace wenlo {

namespace {

using enum PanelAction;
using enum ControlId;

constexpr PanelStep kOpenOptions[] = {
    {StopTimer}, {Pause}, {Leave, MainPanel}, {Enter, OptionsPanel}, {LoadOptions}, {Focus, BitBtn4},
};
constexpr PanelStep kCloseOptions[] = {
    {StoreOptions}, {Pause}, {Leave, OptionsPanel}, {Enter, MainPanel}, {Focus, BitBtn2},
};
constexpr PanelStep kCancelOptions[] = {
    {Pause},
    {Leave, OptionsPanel},
    {Enter, MainPanel},
    {Focus, BitBtn2},
};
constexpr PanelStep kOpenAbout[] = {
    {StopTimer}, {Pause}, {Leave, MainPanel}, {Enter, AboutPanel}, {Focus, AboutOkBtn},
};
constexpr PanelStep kCloseAbout[] = {
    {Leave, AboutPanel}, {Pause}, {Enter, MainPanel}, {StartTimer}, {Focus, BitBtn1},
};

} // namespace

std::span<const PanelStep> OpenOptionsSteps() {
    return kOpenOptions;
}
std::span<const PanelStep> CloseOptionsSteps() {
    return kCloseOptions;
}
std::span<const PanelStep> OpenAboutSteps() {
    return kOpenAbout;
}
std::span<const PanelStep> CloseAboutSteps() {
    return kCloseAbout;
}
std::span<const PanelStep> CancelOptionsSteps() {
    return kCancelOptions;
}
std::span<const PanelStep> EscapeSteps(ControlId shownPanel) {
    switch (shownPanel) {
    case OptionsPanel:
        return kCancelOptions;
    case AboutPanel:
        return kCloseAbout;
    default:
        return {};
    }
}

} // namespace wenlo
