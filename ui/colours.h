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

/// colour mixed with white (towards > 0) or black (towards < 0) by |towards| of the way, 0 to 1: the same
/// hue, lighter or darker.
std::uint32_t MixedInHue(std::uint32_t colour, double towards);

/// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same) to 21 (black on white).
double ContrastRatio(std::uint32_t a, std::uint32_t b);

/// Contrast a text needs against its face to be readable (WCAG AA for text).
inline constexpr double ReadableContrast = 4.5;

/// The colour (0xRRGGBB) a text of the layout's colour is drawn in.
/// - A system colour is the scheme's text colour.
/// - A light scheme (a light face on which the layout's blue reads, ReadableContrast or more) keeps every
///   colour of the layout exactly, the pressed link's fuchsia (about 2.75:1 there) included: the layout's choice.
/// - Otherwise a colour that reaches ReadableContrast against the face stays. Black follows the scheme's text
///   colour (or white or black, whichever reads better, when that does not reach it). Blue follows the
///   scheme's link colour when that reaches ReadableContrast and differs from the text colour. Other than
///   that a colour keeps its hue: it is lightened (on a dark face) or darkened (on a light one) towards white
///   or black by the least step that reaches ReadableContrast, so that blue stays blue and the pressed link's
///   fuchsia stays fuchsia, told apart from each other and from plain text.
std::uint32_t ReadableColour(layout::FontColour colour, const SchemeColours& scheme);

} // namespace wenlo
