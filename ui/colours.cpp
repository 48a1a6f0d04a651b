#include "ui/colours.h"

#include <algorithm>
#include <cmath>

namespace wenlo {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

double channel(std::uint32_t value) {
    const double c = static_cast<double>(value & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t rgb) {
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

} // namespace

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t ReadableColour(layout::FontColour colour, const SchemeColours& scheme) {
    const std::uint32_t face = scheme.face & 0xFFFFFF;
    if (colour.system)
        return scheme.text & 0xFFFFFF;
    const std::uint32_t own = colour.argb & 0xFFFFFF;
    const bool lightFace = ContrastRatio(face, kBlack) >= ContrastRatio(face, kWhite);
    if (lightFace || ContrastRatio(own, face) >= ReadableContrast)
        return own;
    const std::uint32_t follows = (own == kBlack ? scheme.text : scheme.link) & 0xFFFFFF;
    if (ContrastRatio(follows, face) >= ReadableContrast)
        return follows;
    return kWhite; // a dark face: white reads better than black there
}

} // namespace wenlo
