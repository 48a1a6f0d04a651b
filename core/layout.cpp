#include "core/layout.h"

#include "core/product.h"

namespace wenlo {

const char* ControlName(ControlId id) {
    switch (id) {
#define WENLO_CONTROL_NAME(name, kind)                                                                                 \
    case ControlId::name:                                                                                              \
        return #name;
        WENLO_CONTROLS(WENLO_CONTROL_NAME)
#undef WENLO_CONTROL_NAME
    case ControlId::Form:
        break;
    }
    return "Form3";
}

namespace layout {

Kind KindOf(ControlId id) {
    switch (id) {
#define WENLO_CONTROL_KIND(name, kind)                                                                                 \
    case ControlId::name:                                                                                              \
        return Kind::kind;
        WENLO_CONTROLS(WENLO_CONTROL_KIND)
#undef WENLO_CONTROL_KIND
    case ControlId::Form:
        break;
    }
    return Kind::Panel;
}

namespace {

using enum ControlId;

constexpr Font Bold12Black{"Tahoma", 12, true, false, clBlack};
constexpr Font Regular10{"Tahoma", 10, false, false, clWindowText};
constexpr Font Bold12Blue{"Tahoma", 12, true, false, clBlue};
constexpr Font Bold10Blue{"Tahoma", 10, true, false, clBlue};
constexpr Font Bold10{"Tahoma", 10, true, false, clWindowText};
constexpr Font Link10{"Tahoma", 10, true, true, clBlue};

constexpr FormRow kForm{"Form3", ProductTitle, 794, 316, WindowFont, "wenlo"};

// In order of creation: a later sibling lies above an earlier one.
constexpr Control kControls[] = {
    // id          parent        left top  width height caption
    {Label1, Form, 16, 16, 36, 24, "IP: ", Bold12Black, true, true, true, -1, nullptr, 0, 0},
    {Label2, Form, 16, 46, 82, 21, "Comment: ", Regular10, true, true, true, -1, nullptr, 0, 0},
    {Label4, Form, 74, 16, 623, 24, "Not  Defined", Bold12Blue, false, true, true, -1, nullptr, 0, 0},
    {Label5, Form, 16, 67, 716, 25, "", Bold10Blue, false, true, true, -1, nullptr, 0, 0},
    {OptionsPanel, Form, 8, 88, 766, 207, nullptr, WindowFont, false, false, false, 1, nullptr, 0, 0},
    {BitBtn4, OptionsPanel, 328, 176, 75, 25, "OK", WindowFont, false, true, true, 0, "ok20", 1, 20},
    {CheckBox1, OptionsPanel, 40, 32, 305, 41, "Periodic tracking each 5 sec.", Regular10, false, true, true, 1,
     nullptr, 0, 0},
    {CheckBox2, OptionsPanel, 40, 79, 305, 26, "Beep ON", Regular10, false, true, true, 2, nullptr, 0, 0},
    {MainPanel, Form, 8, 98, 777, 213, nullptr, WindowFont, false, true, true, 2, nullptr, 0, 0},
    {Label3, MainPanel, 11, 10, 25, 16, "Log:", WindowFont, true, true, true, -1, nullptr, 0, 0},
    {Memo1, MainPanel, 16, 32, 625, 175, nullptr, WindowFont, false, true, true, 0, nullptr, 0, 0},
    {BitBtn1, MainPanel, 691, 172, 75, 25, "About", WindowFont, false, true, true, 1, "about", 2, 16},
    {BitBtn2, MainPanel, 691, 141, 75, 25, "Options", WindowFont, false, true, true, 2, "options", 2, 16},
    {BitBtn3, MainPanel, 647, 98, 119, 25, "START", WindowFont, false, true, true, 3, "start", 2, 16},
    {AboutPanel, Form, 8, 98, 766, 199, nullptr, WindowFont, false, false, false, 0, nullptr, 0, 0},
    {Label6, AboutPanel, 8, 15, 250, 21, ProductVersionLine, Bold10, true, true, true, -1, nullptr, 0, 0},
    {Label7, AboutPanel, 8, 169, 462, 21, "Official Site Ormel for free download freshest version", Link10, true, true,
     true, -1, nullptr, 0, 0},
    {Label8, AboutPanel, 7, 129, 665, 16,
     "Installation/Deinstallation: This is portable version.  Just put the file into desirable location and delete "
     "it as you need.",
     WindowFont, true, true, true, -1, nullptr, 0, 0},
    {AboutOkBtn, AboutPanel, 672, 168, 75, 25, "OK", WindowFont, false, true, true, 0, "aboutok", 1, 16},
    {StaticText1, AboutPanel, 8, 42, 739, 55,
     "  Function: Determines the current IP address of the   default  network adapter, as well as addresses and some "
     "characteristics of all the other adapters.   If the option of tracking is on, beeps when changing IP "
     "addresses.   It has a small event log.    The program is useful when configuring network programs.",
     WindowFont, false, true, true, 1, nullptr, 0, 0},
    {StaticText2, AboutPanel, 8, 103, 151, 20, "", WindowFont, true, true, true, 2, nullptr, 0, 0},
};

// Each control once, in the list's order, and its parent before it.
constexpr bool rowsFollowTheList() {
    if (std::size(kControls) != static_cast<std::size_t>(ControlCount))
        return false;
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        if (kControls[i].id != static_cast<ControlId>(i))
            return false;
        if (kControls[i].parent != Form && static_cast<std::size_t>(kControls[i].parent) >= i)
            return false;
    }
    return true;
}
static_assert(rowsFollowTheList());

} // namespace

const FormRow& form() {
    return kForm;
}
std::span<const Control> controls() {
    return kControls;
}

} // namespace layout

} // namespace wenlo
