/*
 * Computes WCAG 2 contrast ratios for 0xRRGGBB colours and uses them to choose the colour a layout
 * text is drawn in against the scheme's face. Channel and Luminance turn a colour into relative
 * luminance for ContrastRatio. ReadableColour tries its cases in a fixed order and falls back to a
 * stepwise MixedInHue search.
 */
#include "ui/colours.h"

#include <algorithm>
#include <cmath>

namespace wenlo {

namespace {

constexpr std::uint32_t White = 0xFFFFFF, Black = 0x000000;
constexpr std::uint32_t LayoutBlue = layout::clBlue.argb & 0xFFFFFF;

// Linearises one sRGB channel from the low byte only, so callers shift first; for example 0x80
// gives 0.502 and then about 0.216.
double Channel(std::uint32_t value) {
    const double c = static_cast<double>(value & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(std::uint32_t rgb) {
    return 0.2126 * Channel(rgb >> 16) + 0.7152 * Channel(rgb >> 8) + 0.0722 * Channel(rgb);
}

} // namespace

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 keeps the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t MixedInHue(std::uint32_t colour, double towards) {
    const double t = std::clamp(towards < 0 ? -towards : towards, 0.0, 1.0);
    const double target = towards < 0 ? 0.0 : 255.0;
    std::uint32_t mixed = 0;
    for (int shift : {16, 8, 0}) {
        const double c = static_cast<double>((colour >> shift) & 0xFF);
        // Each channel moves independently and is rounded; for example 0x80 halfway to white gives
        // 128 + 127 × 0.5 = 191.5, which becomes 192.
        mixed |= static_cast<std::uint32_t>(std::lround(c + (target - c) * t)) << shift;
    }
    return mixed;
}

std::uint32_t ReadableColour(layout::FontColour colour, const SchemeColours& scheme) {
    const std::uint32_t face = scheme.face & 0xFFFFFF, text = scheme.text & 0xFFFFFF, link = scheme.link & 0xFFFFFF;
    if (colour.system)
        return text;
    const std::uint32_t own = colour.argb & 0xFFFFFF;
    // The face counts as light when black contrasts with it at least as well as white does.
    const bool lightFace = ContrastRatio(face, Black) >= ContrastRatio(face, White);
    const bool lightScheme = lightFace && ContrastRatio(LayoutBlue, face) >= ReadableContrast;
    if (lightScheme || ContrastRatio(own, face) >= ReadableContrast)
        return own;
    if (own == Black) {
        if (ContrastRatio(text, face) >= ReadableContrast)
            return text;
        return lightFace ? Black : White;
    }
    if (own == LayoutBlue && link != text && ContrastRatio(link, face) >= ReadableContrast)
        return link;
    // The least step towards white (on a dark face) or black (on a light one) that reads.
    constexpr int Steps = 255;
    std::uint32_t shifted = own;
    // Step 255 mixes fully, so if no earlier step reads and differs from the text colour, the
    // result is pure black or white.
    for (int step = 1; step <= Steps; ++step) {
        shifted = MixedInHue(own, (lightFace ? -1.0 : 1.0) * step / Steps);
        if (ContrastRatio(shifted, face) >= ReadableContrast && shifted != text)
            break;
    }
    return shifted;
}

} // namespace wenlo
