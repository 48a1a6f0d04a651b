#include "ui/readers.h"

namespace wenlo {

const char* PanelName(ControlId panel) {
    switch (panel) {
    case ControlId::MainPanel:
        return "Log";
    case ControlId::OptionsPanel:
        return "Options";
    case ControlId::AboutPanel:
        return "About";
    default:
        return nullptr;
    }
}

ControlId LabelOf(ControlId control) {
    return control == ControlId::Memo1 ? ControlId::Label3 : ControlId::Form;
}

} // namespace wenlo
