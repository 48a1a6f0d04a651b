/*
 * Turns the resource strips into the buttons' images: LoadStrip reads a bitmap as top-down
 * 0xRRGGBB pixels, CutPicture takes one square from it with the key colour made fully transparent,
 * ScalePicture resizes that square by exact area averaging, and MakeImageList copies the result
 * into a one-picture 32-bit image list. PictureSide picks the side to scale to, so the expected
 * order is load, cut, scale, then make the list.
 */
#include "frontends/win32/pictures.h"
#include "ui/errors.h"

#include <algorithm>

namespace wenlo::win32 {

Picture CutPicture(const std::vector<std::uint32_t>& strip, int width, int height, int side, int index) {
    Picture p;
    // Any piece that does not lie wholly in the strip gives an empty picture (side 0). For
    // example, width 48 and side 16 allow index 0 to 2; index 3 would need 64 columns.
    if (side <= 0 || index < 0 || (index + 1) * side > width || side > height)
        return p;
    p.side = side;
    p.pixels.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The high byte is dropped because only the colour takes part in the key comparison.
            const std::uint32_t c = strip[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(index * side + x)] &
                                    0xFFFFFF;
            // A transparent pixel is all zero, which in premultiplied form is transparent in every
            // channel.
            p.pixels[static_cast<std::size_t>(y * side + x)] = c == TransparentKey ? 0u : 0xFF000000u | c;
        }
    }
    return p;
}

Picture ScalePicture(const Picture& from, int side) {
    Picture to;
    if (side <= 0 || from.side <= 0)
        return to;
    to.side = side;
    to.pixels.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    // In units of 1/(from.side × side) of a pixel, the new pixel i covers [i × from.side, (i + 1) × from.side)
    // and the old pixel j covers [j × side, (j + 1) × side): the area shared is exact in whole numbers.
    const long long n = from.side;
    const long long m = side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned long long sum[4] = {0, 0, 0, 0};
            const long long y0 = y * n, y1 = (y + 1) * n, x0 = x * n, x1 = (x + 1) * n;
            // Example: 16 to 24 (n 16, m 24). New column 1 spans [16, 32), so old column 0 ([0,
            // 24)) gives 8 units and old column 1 ([24, 48)) gives 8 more. The loop stops at
            // column 2 because 48 is not below 32.
            for (long long sy = y0 / m; sy * m < y1; ++sy) {
                const long long hy = std::min(y1, (sy + 1) * m) - std::max(y0, sy * m);
                for (long long sx = x0 / m; sx * m < x1; ++sx) {
                    const long long wx = std::min(x1, (sx + 1) * m) - std::max(x0, sx * m);
                    const std::uint32_t c = from.pixels[static_cast<std::size_t>(sy * n + sx)];
                    const auto weight = static_cast<unsigned long long>(hy * wx);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += ((c >> (8 * k)) & 0xFF) * weight;
                }
            }
            // The overlaps of one new pixel add up to n × n units, so this is the divisor. Alpha
            // is averaged like the colours, so the result stays premultiplied.
            const auto area = static_cast<unsigned long long>(n * n);
            std::uint32_t c = 0;
            for (int k = 0; k < 4; ++k)
                c |= static_cast<std::uint32_t>((sum[k] + area / 2) / area) << (8 * k);
            to.pixels[static_cast<std::size_t>(y * side + x)] = c;
        }
    }
    return to;
}

int PictureSide(int scaledSide, int buttonHeight, int border) {
    // The result is at least 1, even where the borders use up the whole button. Example: scaled
    // side 24, height 22, border 3 gives min(24, 16) = 16.
    return std::max(1, std::min(scaledSide, buttonHeight - 2 * border));
}

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // negative: from the top
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

std::vector<std::uint32_t> LoadStrip(HINSTANCE instance, const char* resourceName, int& width, int& height) {
    width = height = 0;
    BitmapHandle strip(
        static_cast<HBITMAP>(LoadImageA(instance, resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP info{};
    if (!strip || !GetObjectA(strip.get(), sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return {};
    BITMAPINFO format = TopDown32(info.bmWidth, info.bmHeight);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight));
    MemoryDC dc(CreateCompatibleDC(nullptr));
    // GetDIBits returns the number of rows it copied, and any short count counts as failure. width
    // and height stay 0 on every early return.
    if (!dc || GetDIBits(dc.get(), strip.get(), 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format,
                         DIB_RGB_COLORS) != info.bmHeight)
        return {};
    width = info.bmWidth;
    height = info.bmHeight;
    return pixels;
}

ImageListHandle MakeImageList(const Picture& picture) {
    const BITMAPINFO format = TopDown32(picture.side, picture.side);
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        throw Failure("A button's picture cannot be made");
    std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<std::uint32_t*>(bits));
    // Finishes GDI's batched drawing before the image list reads the bitmap that was just written
    // through bits.
    GdiFlush();
    ImageListHandle list(Comctl().ImageList_Create(picture.side, picture.side, ILC_COLOR32, 1, 0));
    if (!list || Comctl().ImageList_Add(list.get(), bitmap.get(), nullptr) < 0)
        throw Failure("A button's picture cannot be made");
    return list;
}

} // namespace wenlo::win32
