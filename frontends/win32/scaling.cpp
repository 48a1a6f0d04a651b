#include "frontends/win32/scaling.h"

namespace wenlo::win32 {

int LayoutFontHeight(int points) {
    return MulDiv(points, LayoutPixelsPerInch, 72);
}

int Scale::operator()(int layoutPixels) const {
    return MulDiv(layoutPixels, textHeight, LayoutTextHeight);
}

int Scale::FontHeight(int points) const {
    return MulDiv(LayoutFontHeight(points), pixelsPerInch, LayoutPixelsPerInch);
}

int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : LayoutPixelsPerInch;
    if (screen)
        ReleaseDC(nullptr, screen);
    return ppi > 0 ? ppi : LayoutPixelsPerInch;
}

int TextHeight(const char* family, int characterHeight, bool bold) {
    HFONT font =
        CreateFontA(-characterHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return metrics.tmHeight;
}

Scale ScreenScale(const char* family, int points) {
    Scale scale;
    scale.pixelsPerInch = ScreenPixelsPerInch();
    const int height = TextHeight(family, scale.FontHeight(points), false);
    scale.textHeight = height > 0 ? height : LayoutTextHeight;
    return scale;
}

} // namespace wenlo::win32
