#pragma once
// The window's pictures, read without Qt's image-format plugins: the buttons' glyphs from XPM pictures
// compiled into the program, the window's icon from PNG pictures compiled in as resources and decoded with
// libpng, which Qt's own PNG reader already loads. Nothing here scans or loads a plugin.

#include <QIcon>
#include <QImage>
#include <QPixmap>

class QByteArray;

namespace wenlo {

/// The picture of a resource key of the layout ("start", "about", "wenlo" ...); a null pixmap for an
/// unknown key.
QPixmap Picture(const char* key);

/// A PNG picture decoded to an ARGB image; a null image when data is not a whole PNG.
QImage DecodePng(const QByteArray& data);

/// The program's drawn icon in every size it is compiled in with, or, when none can be read, the
/// layout's picture (fallbackKey).
QIcon ProgramIcon(const char* fallbackKey);

} // namespace wenlo
