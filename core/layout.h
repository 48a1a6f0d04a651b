#pragma once
// The main window's layout as data: every control with its parent, place, size, caption, font and settings.
// Places and sizes are layout pixels (120 px/in); fonts are in points; colours are 0xAARRGGBB.

#include <cstdint>
#include <span>

/// The window's controls in order of creation, each with its kind: the one list of their names. A front
/// end declares its members from it (X(name, kind) -> T<kind>* name), so that a name the layout uses and
/// the member that holds the control cannot differ.
#define WENLO_CONTROLS(X)                                                                                              \
    X(Label1, Label)                                                                                                   \
    X(Label2, Label)                                                                                                   \
    X(Label4, Label)                                                                                                   \
    X(Label5, Label)                                                                                                   \
    X(OptionsPanel, Panel)                                                                                             \
    X(BitBtn4, BitBtn)                                                                                                 \
    X(CheckBox1, CheckBox)                                                                                             \
    X(CheckBox2, CheckBox)                                                                                             \
    X(MainPanel, Panel)                                                                                                \
    X(Label3, Label)                                                                                                   \
    X(Memo1, Memo)                                                                                                     \
    X(BitBtn1, BitBtn)                                                                                                 \
    X(BitBtn2, BitBtn)                                                                                                 \
    X(BitBtn3, BitBtn)                                                                                                 \
    X(AboutPanel, Panel)                                                                                               \
    X(Label6, Label)                                                                                                   \
    X(Label7, Label)                                                                                                   \
    X(Label8, Label)                                                                                                   \
    X(AboutOkBtn, BitBtn)                                                                                              \
    X(StaticText1, StaticText)                                                                                         \
    X(StaticText2, StaticText)

namespace wenlo {

/// A control of the window. Form stands for the window itself.
enum class ControlId {
#define WENLO_CONTROL_ID(name, kind) name,
    WENLO_CONTROLS(WENLO_CONTROL_ID)
#undef WENLO_CONTROL_ID
        Form
};

/// Number of controls in the list (Form excluded).
inline constexpr int ControlCount = static_cast<int>(ControlId::Form);

/// The control's name ("Form3" for the window).
const char* ControlName(ControlId id);

namespace layout {

enum class Kind { Panel, Label, StaticText, Memo, BitBtn, CheckBox };

/// The kind of a control, as the list gives it.
Kind KindOf(ControlId id);

/// Colour of a font: the system's window-text colour, or a fixed one.
struct FontColour {
    bool system = true;
    std::uint32_t argb = 0;
};
constexpr FontColour clWindowText{true, 0};
constexpr FontColour clBlack{false, 0xFF000000};
constexpr FontColour clBlue{false, 0xFF0000FF};
constexpr FontColour clFuchsia{false, 0xFFFF00FF};

/// A font; the defaults are the window's own font.
struct Font {
    const char* family = "Tahoma";
    int points = 8;
    bool bold = false;
    bool underline = false;
    FontColour colour = clWindowText;
};
constexpr Font WindowFont{};

/// Where a control lies in its parent, and its size, in layout pixels.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

/// A button's picture: a strip of `count` square pictures side by side (the normal one, then the
/// disabled one).
struct Picture {
    const char* key = nullptr; ///< resource key ("start", "about"...), or null: no picture
    int count = 0;
    int side = 0; ///< side of one picture, in layout pixels
};

/// A row of the layout. A row names the values that differ from these defaults.
struct Control {
    ControlId id;
    ControlId parent = ControlId::Form; ///< Form: the window itself
    Box box;
    const char* caption = nullptr;
    Font font = WindowFont;
    bool autoSize = false; ///< labels: size to the caption
    bool enabled = true;
    bool visible = true;
    int tabOrder = -1; ///< -1: takes no focus
    Picture picture;
};

struct FormRow {
    const char* name;
    const char* caption;
    int clientWidth, clientHeight;
    Font font;
    const char* icon; ///< resource key
};

/// The form's timer: its name and its interval (a full interval from each start).
struct TimerRow {
    const char* name;
    unsigned interval; ///< milliseconds
};

const FormRow& Form();
/// The tracking timer (Timer1): stopped when the window is created.
const TimerRow& Timer1();
/// Every control once, a parent before its children.
std::span<const Control> Controls();

} // namespace layout

} // namespace wenlo
