#pragma once
// The raised and sunken bevels of the panels and the log, drawn in whole device pixels.

#include <QColor>
#include <QWidget>

#include <initializer_list>

namespace wenlo {

/// One bevel: the colour of its top and left lines and of its bottom and right lines.
struct Bevel {
    QColor topLeft, bottomRight;
};

/// Draws the bevels on widget from the outside in, each one device pixel per whole scale step, along the
/// inside of the device pixels that the widget wholly covers; with fill, the band the style's frame took
/// is cleared with it first. The style draws its frame lines in layout pixels, which at a fractional scale
/// factor (1.25, 1.5) fall between device pixels, and the right and bottom ones are clipped away.
void DrawBevels(QWidget* widget, std::initializer_list<Bevel> bevels, const QColor& fill = {});

} // namespace wenlo
