#pragma once
// The layout table carried out on the Win32 window: which standard control each row becomes, and every
// control placed and sized at a scale, with its font and its pictures.

#include "core/layout.h"
#include "frontends/win32/controls.h"
#include "frontends/win32/handles.h"
#include "frontends/win32/scaling.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wenlo::win32 {

/// The main window's style and extended style.
inline constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
inline constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

/// Resource name of a picture key: the key in capitals ("start" -> START).
std::string ResourceName(const char* key);
/// The resource name of the window's icon.
std::string IconResource();

/// The window's outer size for the layout's client size at a scale.
SIZE FormFrameSize(const Scale& scale);

/// The standard control a row of the table becomes: its window class, style and extended style.
struct ChildWindow {
    const char* windowClass;
    DWORD style;
    DWORD exStyle;
};
ChildWindow ChildWindowFor(const layout::Control& c, HINSTANCE instance);

/// The fonts the layout's fonts take at one scale, each made once.
class FormFonts {
public:
    /// The font at the scale (made now when it is not yet); throws when it cannot be made.
    HFONT For(const layout::Font& font, const Scale& scale);

private:
    std::vector<std::pair<layout::Font, FontHandle>> fonts_;
};

/// Every control of the table placed and sized at the scale, with its font from fonts and, for a button,
/// its pictures; control gives the control of a row.
void PlaceControls(const Scale& scale, FormFonts& fonts, const std::function<TControl*(ControlId)>& control);

} // namespace wenlo::win32
