/*
 * Holds the main window's whole layout as constant tables: the window itself, and every control in
 * creation order, which TForm3::applyLayout walks to build the widgets. Each control names its
 * parent by string, and every parent row comes before its children, because the builder looks
 * parents up among the controls it has already made. A panel row's tabOrder ranks the focus group
 * of its children: AboutPanel's 0 comes before OptionsPanel's 1 and MainPanel's 2. The six local
 * fonts are all Tahoma and differ only in size, weight, underline and colour.
 */
#include "app/layout.h"

namespace wenlo::layout {

namespace {

// These fonts are shared by several rows. Any colour other than clWindowText is written into the
// widget's palette when it is built, so the label keeps that colour whatever the theme.
constexpr Font Bold12Black{"Tahoma", 12, true, false, clBlack};
constexpr Font Regular10{"Tahoma", 10, false, false, clWindowText};
constexpr Font Bold12Blue{"Tahoma", 12, true, false, clBlue};
constexpr Font Bold10Blue{"Tahoma", 10, true, false, clBlue};
constexpr Font Bold10{"Tahoma", 10, true, false, clWindowText};
// This is the only underlined font. Only the Label7 row uses it, and TForm3 binds the press of
// that label to Label7MouseDown.
constexpr Font Link10{"Tahoma", 10, true, true, clBlue};

// Sizes are layout pixels at 120 px/in. The client area 794 × 316 becomes 635 × 253 through px(),
// for example (794·4+2)/5 = 635.
constexpr Form kForm{"Form3", "Wenlo1", 794, 316, WindowFont, ":/wenlo/wenlo.xpm"};

// In order of creation: a later sibling lies above an earlier one.
constexpr Control kControls[] = {
    // name           kind              parent          left top  width height caption
    {"Label1", Kind::Label, nullptr, 16, 16, 36, 24, "IP: ", Bold12Black, true, true, true, -1, nullptr, 0, 0},
    {"Label2", Kind::Label, nullptr, 16, 46, 82, 21, "Comment: ", Regular10, true, true, true, -1, nullptr, 0, 0},
    {"Label4", Kind::Label, nullptr, 74, 16, 623, 24, "Not  Defined", Bold12Blue, false, true, true, -1, nullptr, 0, 0},
    {"Label5", Kind::Label, nullptr, 16, 67, 716, 25, "", Bold10Blue, false, true, true, -1, nullptr, 0, 0},
    {"OptionsPanel", Kind::Panel, nullptr, 8, 88, 766, 207, nullptr, WindowFont, false, false, false, 1, nullptr, 0, 0},
    {"BitBtn4", Kind::BitBtn, "OptionsPanel", 328, 176, 75, 25, "OK", WindowFont, false, true, true, 0,
     ":/wenlo/ok20.xpm", 1, 20},
    {"CheckBox1", Kind::CheckBox, "OptionsPanel", 40, 32, 305, 41, "Periodic tracking each 5 sec.", Regular10, false,
     true, true, 1, nullptr, 0, 0},
    {"CheckBox2", Kind::CheckBox, "OptionsPanel", 40, 79, 305, 26, "Beep ON", Regular10, false, true, true, 2, nullptr,
     0, 0},
    {"MainPanel", Kind::Panel, nullptr, 8, 98, 777, 213, nullptr, WindowFont, false, true, true, 2, nullptr, 0, 0},
    {"Label3", Kind::Label, "MainPanel", 11, 10, 25, 16, "Log:", WindowFont, true, true, true, -1, nullptr, 0, 0},
    {"Memo1", Kind::Memo, "MainPanel", 16, 32, 625, 175, nullptr, WindowFont, false, true, true, 0, nullptr, 0, 0},
    {"BitBtn1", Kind::BitBtn, "MainPanel", 691, 172, 75, 25, "About", WindowFont, false, true, true, 1,
     ":/wenlo/about.xpm", 2, 16},
    {"BitBtn2", Kind::BitBtn, "MainPanel", 691, 141, 75, 25, "Options", WindowFont, false, true, true, 2,
     ":/wenlo/options.xpm", 2, 16},
    {"BitBtn3", Kind::BitBtn, "MainPanel", 647, 98, 119, 25, "START", WindowFont, false, true, true, 3,
     ":/wenlo/start.xpm", 2, 16},
    {"AboutPanel", Kind::Panel, nullptr, 8, 98, 766, 199, nullptr, WindowFont, false, false, false, 0, nullptr, 0, 0},
    {"Label6", Kind::Label, "AboutPanel", 8, 15, 250, 21, "Wenlo, version 1.01", Bold10, true, true, true, -1, nullptr,
     0, 0},
    {"Label7", Kind::Label, "AboutPanel", 8, 169, 462, 21, "Official Site Ormel for free download freshest version",
     Link10, true, true, true, -1, nullptr, 0, 0},
    {"Label8", Kind::Label, "AboutPanel", 7, 129, 665, 16,
     "Installation/Deinstallation: This is portable version.  Just put the file into desirable location and delete "
     "it as you need.",
     WindowFont, true, true, true, -1, nullptr, 0, 0},
    {"AboutOkBtn", Kind::BitBtn, "AboutPanel", 672, 168, 75, 25, "OK", WindowFont, false, true, true, 0,
     ":/wenlo/aboutok.xpm", 1, 16},
    {"StaticText1", Kind::StaticText, "AboutPanel", 8, 42, 739, 55,
     "  Function: Determines the current IP address of the   default  network adapter, as well as addresses and some "
     "characteristics of all the other adapters.   If the option of tracking is on, beeps when changing IP "
     "addresses.   It has a small event log.    The program is useful when configuring network programs.",
     WindowFont, false, true, true, 1, nullptr, 0, 0},
    {"StaticText2", Kind::StaticText, "AboutPanel", 8, 103, 151, 20, "", WindowFont, true, true, true, 2, nullptr, 0,
     0},
};

} // namespace

// Returns a reference to constant data with static storage, so its caption and name pointers stay
// valid for the whole run.
const Form& form() {
    return kForm;
}
// The span keeps declaration order, which is also creation and stacking order. A new row is built
// without changing the builder, but it gets no member pointer unless applyLayout's findChild list
// names it.
std::span<const Control> controls() {
    return kControls;
}

} // namespace wenlo::layout
