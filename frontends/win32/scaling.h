#pragma once
// The layout's scaling rule on a screen of any resolution. The layout is stored at 120 px/in with a text
// height of 16 px for the window's font: the font heights are first scaled by the screen's pixels per inch
// over 120, then every place and size by the scaled window font's text height over 16.

#include "frontends/win32/handles.h"

#include <windows.h>

namespace wenlo::win32 {

/// The layout's stored resolution and the stored text height of the window's font.
inline constexpr int LayoutPixelsPerInch = 120;
inline constexpr int LayoutTextHeight = 16;

/// Character height in pixels (a font's negative lfHeight) of points at the layout's resolution.
int LayoutFontHeight(int points);

struct Scale {
    int pixelsPerInch = LayoutPixelsPerInch;
    int textHeight = LayoutTextHeight; ///< the window font's text height at pixelsPerInch

    /// A place or size of the layout on this screen.
    int operator()(int layoutPixels) const;
    /// The character height of a font of points on this screen.
    int FontHeight(int points) const;
};

/// The system screen's pixels per inch (as the program sees it: it declares itself DPI-aware).
int ScreenPixelsPerInch();
/// The text height (tmHeight) of a font on the screen.
int TextHeight(const char* family, int characterHeight, bool bold);
/// The scale for a window font of family and points on a screen of pixelsPerInch.
Scale ScaleFor(int pixelsPerInch, const char* family, int points);
/// The scale in force for a window font of family and points on the system's screen.
Scale ScreenScale(const char* family, int points);
/// The pixels per inch of the screen a window is on (GetDpiForWindow, Windows 10 1607 on), or the
/// system's where the system cannot tell.
int WindowPixelsPerInch(HWND window);
/// The outer size of a window of that style whose client area is width × height on a screen of
/// pixelsPerInch (AdjustWindowRectExForDpi where the system has it).
SIZE FrameSize(int width, int height, DWORD style, DWORD exStyle, int pixelsPerInch);
/// A system metric (SM_CXICON, ...) on a screen of pixelsPerInch (GetSystemMetricsForDpi, Windows 10 1607
/// on; before it the system's metric scaled from the system's resolution).
int SystemMetric(int index, int pixelsPerInch);
/// The system's font for tooltips (the status font of the non-client metrics) on a screen of pixelsPerInch
/// (SystemParametersInfoForDpi, Windows 10 1607 on; before it the system's scaled); null on failure.
FontHandle TooltipFont(int pixelsPerInch);

} // namespace wenlo::win32
