#pragma once
// The colours of the layout's coloured texts in the desktop's colour scheme.

#include "core/layout.h"

#include <cstdint>

namespace wenlo {

/// The scheme's colours that a coloured text is drawn against and can follow (0xRRGGBB, alpha ignored).
struct SchemeColours {
    std::uint32_t face; ///< the window's and the panels' face (clBtnFace)
    std::uint32_t text; ///< the scheme's text on that face
    std::uint32_t link; ///< the scheme's link colour
};

/// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same) to 21 (black on white).
double ContrastRatio(std::uint32_t a, std::uint32_t b);

/// Contrast a text needs against its face to be readable (WCAG AA for text).
inline constexpr double ReadableContrast = 4.5;

/// The colour (0xRRGGBB) a text of the layout's colour is drawn in. On a light face (one where black
/// reads better than white) the layout's colour stays exactly. On a dark face a fixed colour that reaches
/// ReadableContrast stays too; black follows the scheme's text colour and any other colour the scheme's
/// link colour, when that reaches ReadableContrast, and otherwise white (which reads better than black there).
/// A system colour is the scheme's text colour.
std::uint32_t ReadableColour(layout::FontColour colour, const SchemeColours& scheme);

} // namespace wenlo
