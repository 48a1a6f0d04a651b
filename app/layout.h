#pragma once
// The main window's layout as data: every control with its parent, place, size, caption, font and settings.
// Places and sizes are pixels at 120 px/in; fonts are in points.

#include <QRgb>

#include <span>

namespace wenlo::layout {

enum class Kind { Panel, Label, StaticText, Memo, BitBtn, CheckBox };

/// Colour of a font: the system's window-text colour, or a fixed one.
struct FontColour {
    bool system = true;
    QRgb rgb = 0;
};
constexpr FontColour clWindowText{true, 0};
constexpr FontColour clBlack{false, 0xFF000000};
constexpr FontColour clBlue{false, 0xFF0000FF};
constexpr FontColour clFuchsia{false, 0xFFFF00FF};

struct Font {
    const char* family;
    int points;
    bool bold;
    bool underline;
    FontColour colour;
};
constexpr Font WindowFont{"Tahoma", 8, false, false, clWindowText};

struct Control {
    const char* name;
    Kind kind;
    const char* parent; ///< null: the window itself
    int left, top, width, height;
    const char* caption;
    Font font;
    bool autoSize; ///< labels: size to the caption
    bool enabled;
    bool visible;
    int tabOrder;      ///< -1: takes no focus
    const char* glyph; ///< picture resource, or null
    int numGlyphs;
    int glyphSize; ///< side of one picture, in layout pixels
};

struct Form {
    const char* name;
    const char* caption;
    int clientWidth, clientHeight;
    Font font;
    const char* icon;
};

const Form& form();
std::span<const Control> controls();

/// Layout pixels (120 px/in) in Qt's logical pixels (96 px/in).
constexpr int px(int layoutPixels) {
    return (layoutPixels * 4 + (layoutPixels >= 0 ? 2 : -2)) / 5;
}

} // namespace wenlo::layout
