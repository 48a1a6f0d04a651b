#pragma once
// The buttons' pictures: square pictures cut from the resources' strips, with a transparent background,
// scaled to the screen and handed to the buttons as 32-bit image lists with alpha, which draw on any
// button face (classic or themed, whatever its colour).

#include "frontends/win32/commoncontrols.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace wenlo::win32 {

/// A square picture: side × side pixels, row after row from the top, each 0xAARRGGBB with its colour
/// premultiplied by its alpha.
struct Picture {
    int side = 0;
    std::vector<std::uint32_t> pixels;
};

/// The colour that stands for "transparent" in the resources' strips.
inline constexpr std::uint32_t TransparentKey = 0xFF00FF;

/// The picture at index of a strip of square pictures of side pixels: width × height pixels (0xRRGGBB),
/// row after row from the top. The transparent key becomes fully transparent, every other colour opaque.
Picture CutPicture(const std::vector<std::uint32_t>& strip, int width, int height, int side, int index);

/// The picture at side × side: each new pixel is the average of the area of the picture it covers, so
/// that a whole multiple of the side repeats each pixel (crisp) and any other side is smoothed.
Picture ScalePicture(const Picture& picture, int side);

/// The side of a button's picture: the layout's side at the scale (scaledSide), made smaller where the
/// button, less a border above and below, is not as high.
int PictureSide(int scaledSide, int buttonHeight, int border);

/// The format of a 32-bit bitmap of width × height pixels stored from the top row down.
BITMAPINFO TopDown32(int width, int height);

/// A strip of the program's resources (a bitmap named resourceName) as pixels 0xRRGGBB, or an empty
/// vector; width and height receive its size.
std::vector<std::uint32_t> LoadStrip(HINSTANCE instance, const char* resourceName, int& width, int& height);

/// A 32-bit image list with alpha holding the one picture.
ImageListHandle MakeImageList(const Picture& picture);

} // namespace wenlo::win32
