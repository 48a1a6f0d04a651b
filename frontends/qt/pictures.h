#pragma once
// The window's pictures, read without Qt's image-format plugins: the buttons' glyphs from XPM pictures
// compiled into the program, the window's icon from pixels compiled in (made from the rendered icon at
// build time). Nothing here scans or loads a plugin.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace wenlo {

/// The picture of a resource key of the layout ("start", "about", "wenlo" ...); a null pixmap for an
/// unknown key.
QPixmap Picture(const char* key);

/// The program's drawn icon in every size it is compiled in with, or, when none can be read, the
/// layout's picture (fallbackKey).
QIcon ProgramIcon(const char* fallbackKey);

} // namespace wenlo
