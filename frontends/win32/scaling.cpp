/*
 * Scales the layout to a screen in two steps. Font heights go by pixels per inch over 120, then
 * places and sizes go by the window font's measured text height over 16. The per-resolution user32
 * functions are looked up by name, each once per process. Where one is missing, the system-wide
 * call is used, scaled from the screen's resolution. A zero or failed reading falls back to the
 * layout's own values.
 */
#include "frontends/win32/scaling.h"

#include "frontends/win32/handles.h"

namespace wenlo::win32 {

int LayoutFontHeight(int points) {
    return MulDiv(points, LayoutPixelsPerInch, 72);
}

int Scale::operator()(int layoutPixels) const {
    // Example: a text height of 20 turns 100 layout pixels into MulDiv(100, 20, 16) = 125.
    return MulDiv(layoutPixels, textHeight, LayoutTextHeight);
}

int Scale::FontHeight(int points) const {
    // Example: 9 points is MulDiv(9, 120, 72) = 15 at the layout's resolution; at 144 px/in it
    // becomes MulDiv(15, 144, 120) = 18.
    return MulDiv(LayoutFontHeight(points), pixelsPerInch, LayoutPixelsPerInch);
}

int ScreenPixelsPerInch() {
    const WindowDC screen(nullptr);
    const int ppi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : LayoutPixelsPerInch;
    return ppi > 0 ? ppi : LayoutPixelsPerInch;
}

int TextHeight(const char* family, int characterHeight, bool bold) {
    // The negative height asks for that character height. tmHeight then adds the internal leading,
    // and that is what the scale divides by.
    FontHandle font(CreateFontA(-characterHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, family));
    WindowDC screen(nullptr);
    Selection selected(screen.get(), font.get());
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen.get(), &metrics);
    return metrics.tmHeight;
}

Scale ScaleFor(int pixelsPerInch, const char* family, int points) {
    Scale scale;
    scale.pixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : LayoutPixelsPerInch;
    const int height = TextHeight(family, scale.FontHeight(points), false);
    scale.textHeight = height > 0 ? height : LayoutTextHeight;
    return scale;
}

Scale ScreenScale(const char* family, int points) {
    return ScaleFor(ScreenPixelsPerInch(), family, points);
}

namespace {

template <class F> F User32Entry(const char* name) {
    HMODULE user = GetModuleHandleA("user32.dll");
    // FARPROC is cast through a plain function pointer to reach the signature F. A missing module
    // or function gives null.
    return user ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(user, name))) : nullptr;
}

} // namespace

int WindowPixelsPerInch(HWND window) {
    static const auto forWindow = User32Entry<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    const int ppi = forWindow && window ? static_cast<int>(forWindow(window)) : 0;
    return ppi > 0 ? ppi : ScreenPixelsPerInch();
}

SIZE FrameSize(int width, int height, DWORD style, DWORD exStyle, int pixelsPerInch) {
    static const auto adjustForDpi =
        User32Entry<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, width, height};
    // If the per-resolution call is missing or fails, the frame is measured at the system's
    // resolution.
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(pixelsPerInch)))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

int SystemMetric(int index, int pixelsPerInch) {
    static const auto forDpi = User32Entry<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    if (forDpi)
        return forDpi(index, static_cast<UINT>(pixelsPerInch));
    // Example: SM_CXICON of 32 at a system resolution of 96 becomes 48 for a window at 144.
    return MulDiv(GetSystemMetrics(index), pixelsPerInch, ScreenPixelsPerInch());
}

FontHandle TooltipFont(int pixelsPerInch) {
    static const auto forDpi = User32Entry<BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(pixelsPerInch)))
        return FontHandle(CreateFontIndirectW(&metrics.lfStatusFont));
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return FontHandle();
    // lfHeight is scaled from the system resolution the metrics were read at to the requested one.
    metrics.lfStatusFont.lfHeight = MulDiv(metrics.lfStatusFont.lfHeight, pixelsPerInch, ScreenPixelsPerInch());
    return FontHandle(CreateFontIndirectW(&metrics.lfStatusFont));
}

} // namespace wenlo::win32
