/*
 * Holds the window's layout as constant rows, one for the form, one for its timer and one per
 * control, and maps each control to its name and kind. Both switches are generated from
 * WENLO_CONTROLS, so a control added to the list gets its name and kind cases with no further
 * edits. The rows are checked at compile time against the list's order. A front end can therefore
 * walk Controls() from the start, creating each parent before its children, and can also index the
 * span by a ControlId.
 */
#include "core/layout.h"

#include "core/product.h"

namespace wenlo {

// Form, and any value outside the enum, matches no generated case and ends at the window's name
// below.
const char* ControlName(ControlId id) {
    switch (id) {
#define WENLO_CONTROL_NAME(name, kind)                                                                                 \
    case ControlId::name:                                                                                              \
        return #name;
        // Expands to one case per listed control, returning the stringised identifier, so
        // ControlId::Memo1 gives "Memo1".
        WENLO_CONTROLS(WENLO_CONTROL_NAME)
#undef WENLO_CONTROL_NAME
    case ControlId::Form:
        // Form only leaves the switch here, so that every enumerator is handled and the window's
        // name is returned after it.
        break;
    }
    return "Form3";
}

namespace layout {

// Works like ControlName, with one generated case per control; Form and values outside the list
// get Kind::Panel.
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

// Fonts shared by several rows. Members left out take Font's defaults, so Regular10 is Tahoma 10
// pt in the system window-text colour, and Link10 is bold blue with an underline.
constexpr Font Bold12Black{.points = 12, .bold = true, .colour = clBlack};
constexpr Font Regular10{.points = 10};
constexpr Font Bold12Blue{.points = 12, .bold = true, .colour = clBlue};
constexpr Font Bold10Blue{.points = 10, .bold = true, .colour = clBlue};
constexpr Font Bold10{.points = 10, .bold = true};
constexpr Font Link10{.points = 10, .bold = true, .underline = true, .colour = clBlue};

// The window's client area is 794 by 316 layout pixels in the default window font, and the icon is
// named by a resource key.
constexpr FormRow Form3Row{.name = "Form3",
                           .caption = ProductTitle,
                           .clientWidth = 794,
                           .clientHeight = 316,
                           .font = WindowFont,
                           .icon = "wenlo"};

// Fires every 5000 ms, a full interval after each start.
constexpr TimerRow Timer1Row{.name = "Timer1", .interval = 5000};

// A row leaves a member it does not name to its default, which GCC 12 reports as a missing initializer.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
// In order of creation: a later sibling lies above an earlier one.
constexpr Control ControlRows[] = {
    {.id = Label1,
     .box = {.left = 16, .top = 16, .width = 36, .height = 24},
     .caption = "IP: ",
     .font = Bold12Black,
     .autoSize = true},
    {.id = Label2,
     .box = {.left = 16, .top = 46, .width = 82, .height = 21},
     .caption = "Comment: ",
     .font = Regular10,
     .autoSize = true},
    {.id = Label4,
     .box = {.left = 74, .top = 16, .width = 623, .height = 24},
     .caption = "Not  Defined",
     .font = Bold12Blue},
    {.id = Label5, .box = {.left = 16, .top = 67, .width = 716, .height = 25}, .caption = "", .font = Bold10Blue},
    {.id = OptionsPanel,
     .box = {.left = 8, .top = 88, .width = 766, .height = 207},
     .enabled = false,
     .visible = false,
     .tabOrder = 1},
    {.id = BitBtn4,
     .parent = OptionsPanel,
     .box = {.left = 328, .top = 176, .width = 75, .height = 25},
     .caption = "OK",
     .tabOrder = 0,
     .picture = {.key = "ok20", .count = 1, .side = 20}},
    {.id = CheckBox1,
     .parent = OptionsPanel,
     .box = {.left = 40, .top = 32, .width = 305, .height = 41},
     .caption = "Periodic tracking each 5 sec.",
     .font = Regular10,
     .tabOrder = 1},
    {.id = CheckBox2,
     .parent = OptionsPanel,
     .box = {.left = 40, .top = 79, .width = 305, .height = 26},
     .caption = "Beep ON",
     .font = Regular10,
     .tabOrder = 2},
    {.id = MainPanel, .box = {.left = 8, .top = 98, .width = 777, .height = 213}, .tabOrder = 2},
    {.id = Label3,
     .parent = MainPanel,
     .box = {.left = 11, .top = 10, .width = 25, .height = 16},
     .caption = "Log:",
     .autoSize = true},
    {.id = Memo1, .parent = MainPanel, .box = {.left = 16, .top = 32, .width = 625, .height = 175}, .tabOrder = 0},
    {.id = BitBtn1,
     .parent = MainPanel,
     .box = {.left = 691, .top = 172, .width = 75, .height = 25},
     .caption = "About",
     .tabOrder = 1,
     .picture = {.key = "about", .count = 2, .side = 16}},
    {.id = BitBtn2,
     .parent = MainPanel,
     .box = {.left = 691, .top = 141, .width = 75, .height = 25},
     .caption = "Options",
     .tabOrder = 2,
     .picture = {.key = "options", .count = 2, .side = 16}},
    {.id = BitBtn3,
     .parent = MainPanel,
     .box = {.left = 647, .top = 98, .width = 119, .height = 25},
     .caption = "START",
     .tabOrder = 3,
     .picture = {.key = "start", .count = 2, .side = 16}},
    {.id = AboutPanel,
     .box = {.left = 8, .top = 98, .width = 766, .height = 199},
     .enabled = false,
     .visible = false,
     .tabOrder = 0},
    {.id = Label6,
     .parent = AboutPanel,
     .box = {.left = 8, .top = 15, .width = 250, .height = 21},
     .caption = ProductVersionLine,
     .font = Bold10,
     .autoSize = true},
    {.id = Label7,
     .parent = AboutPanel,
     .box = {.left = 8, .top = 169, .width = 462, .height = 21},
     .caption = "Official Site Ormel for free download freshest version",
     .font = Link10,
     .autoSize = true},
    {.id = Label8,
     .parent = AboutPanel,
     .box = {.left = 7, .top = 129, .width = 665, .height = 16},
     .caption = "Installation/Deinstallation: This is portable version.  Just put the file into desirable location and "
                "delete it as you need.",
     .autoSize = true},
    {.id = AboutOkBtn,
     .parent = AboutPanel,
     .box = {.left = 672, .top = 168, .width = 75, .height = 25},
     .caption = "OK",
     .tabOrder = 0,
     .picture = {.key = "aboutok", .count = 1, .side = 16}},
    {.id = StaticText1,
     .parent = AboutPanel,
     .box = {.left = 8, .top = 42, .width = 739, .height = 55},
     .caption = "  Function: Determines the current IP address of the   default  network adapter, as well as addresses "
                "and some characteristics of all the other adapters.   If the option of tracking is on, beeps when "
                "changing IP addresses.   It has a small event log.    The program is useful when configuring network "
                "programs.",
     .tabOrder = 1},
    {.id = StaticText2,
     .parent = AboutPanel,
     .box = {.left = 8, .top = 103, .width = 151, .height = 20},
     .caption = "",
     .autoSize = true,
     .tabOrder = 2},
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Each control once, in the list's order, and its parent before it.
constexpr bool RowsFollowTheList() {
    // A row missing from the list, or one too many, fails here before any per-row check runs.
    if (std::size(ControlRows) != static_cast<std::size_t>(ControlCount))
        return false;
    for (std::size_t i = 0; i < std::size(ControlRows); ++i) {
        // Row i must hold the control whose enumerator is i, so Controls()[static_cast<int>(id)]
        // is that control's row; swapping two rows stops the build.
        if (ControlRows[i].id != static_cast<ControlId>(i))
            return false;
        // A parent must have a lower index than its child. BitBtn4, at index 5, names OptionsPanel
        // at index 4 and passes, while a row naming a panel that comes later fails. Form as a
        // parent always passes.
        if (ControlRows[i].parent != Form && static_cast<std::size_t>(ControlRows[i].parent) >= i)
            return false;
    }
    return true;
}
// The compiler evaluates this, so a layout that breaks these rules does not build.
static_assert(RowsFollowTheList());

} // namespace

// The accessors return references or a span over constant data with static storage, so what they
// return stays valid for the whole run.
const FormRow& Form() {
    return Form3Row;
}
const TimerRow& Timer1() {
    return Timer1Row;
}
// The span covers all ControlCount rows in the checked order.
std::span<const Control> Controls() {
    return ControlRows;
}

} // namespace layout

} // namespace wenlo
