// The colours of the layout's coloured texts (IP:, the address, Comment:, the kind, the link) in the
// schemes people use: exactly the layout's on light faces, readable (WCAG AA) on dark ones.

#include "ui/colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace wenlo;

// ContrastRatio is (lighter luminance + 0.05) / (darker + 0.05), so the order does not matter,
// black on white gives 1.05 / 0.05 = 21 and a colour on itself gives 1.
TEST(Colours, ContrastRatioAsWcagDefinesIt) {
    EXPECT_DOUBLE_EQ(ContrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0x123456, 0x123456), 1.0);
    // Pure blue's relative luminance is 0.0722, so against black (0.0722 + 0.05) / 0.05 ≈ 2.44.
    EXPECT_NEAR(ContrastRatio(0x0000FF, 0x000000), 2.44, 0.01);
    EXPECT_NEAR(ContrastRatio(0x808080, 0x000000), 5.32, 0.01);
    // Exact equality holds because, with the top byte dropped, the pair is exactly black and
    // white.
    EXPECT_EQ(ContrastRatio(0xFF000000, 0x00FFFFFF), 21.0) << "alpha plays no part";
}

namespace {

// The hue of a colour (0-359) and whether it is grey.
int hue(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    // A grey has no hue, and -1 marks it.
    if (hi == lo)
        return -1;
    const double d = hi - lo;
    // The largest channel picks the sector, each 60 degrees wide. For 0x0000FF blue is largest,
    // giving (0 - 0) / 255 + 4 = 4, that is 240. For 0xFF00FF red is checked first and fmod(-1, 6)
    // = -1.
    double h = hi == r ? std::fmod((g - b) / d, 6.0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
    // Adding 360 before the modulo turns fuchsia's -60 into 300 and wraps a hue of exactly 360 to
    // 0.
    return static_cast<int>(std::lround(h * 60 + 360)) % 360;
}

} // namespace

TEST(Colours, LayoutColoursStayOnLightSchemesAndKeepTheirHueOnDarkOnes) {
    using layout::clBlack;
    using layout::clBlue;
    using layout::clFuchsia;
    const SchemeColours breezeDark{0x2A2E32, 0xFCFCFC, 0x1D99F3}; // its link colour reads at 4.496:1
    const SchemeColours adwaitaDark{0x353535, 0xFFFFFF, 0x78AEED};
    const SchemeColours dimLink{0x353535, 0xEEEEEC, 0x1B6ACB};
    const SchemeColours highContrastBlack{0x000000, 0xFFFFFF, 0xFFFF00};
    const struct {
        const char* name;
        layout::FontColour colour;
        SchemeColours scheme; // face, text, link
        std::uint32_t expected;
    } rows[] = {
        {"light: black stays", clBlack, {0xF0F0F0, 0x000000, 0x0066CC}, 0x000000},
        {"light: blue stays, not the link colour", clBlue, {0xF0F0F0, 0x000000, 0x0066CC}, 0x0000FF},
        {"light: the pressed link stays the layout's fuchsia", clFuchsia, {0xF0F0F0, 0x000000, 0x0066CC}, 0xFF00FF},
        {"classic grey face: blue stays", clBlue, {0xD4D0C8, 0x000000, 0x000080}, 0x0000FF},
        {"classic grey face: fuchsia stays", clFuchsia, {0xD4D0C8, 0x000000, 0x000080}, 0xFF00FF},
        {"high contrast white: black stays", clBlack, {0xFFFFFF, 0x000000, 0x00009F}, 0x000000},
        {"mid grey face: blue darkens in its hue", clBlue, {0x808080, 0x000000, 0xFFFFFF}, 0x000063},
        {"dark theme: black follows the text", clBlack, adwaitaDark, 0xFFFFFF},
        {"dark theme: blue follows a readable link", clBlue, adwaitaDark, 0x78AEED},
        {"dark theme: fuchsia lightens in its hue, never the link", clFuchsia, adwaitaDark, 0xFF4CFF},
        {"Breeze Dark: its link is short of 4.5, blue lightens in its hue", clBlue, breezeDark, 0x8787FF},
        {"Breeze Dark: fuchsia lightens in its hue", clFuchsia, breezeDark, 0xFF21FF},
        {"dark theme, dim link: blue lightens in its hue", clBlue, dimLink, 0x9292FF},
        {"a link colour that is the text colour: blue lightens", clBlue, {0x202020, 0xDDDDDD, 0xDDDDDD}, 0x7676FF},
        {"dark theme, dim text: white", clBlack, {0x303030, 0x505050, 0x8AB4F8}, 0xFFFFFF},
        {"high contrast black: black becomes white", clBlack, highContrastBlack, 0xFFFFFF},
        {"high contrast black: blue follows the link", clBlue, highContrastBlack, 0xFFFF00},
        {"high contrast black: a pressed link stays fuchsia", clFuchsia, highContrastBlack, 0xFF00FF},
        {"system text colour is the scheme's", layout::clWindowText, adwaitaDark, 0xFFFFFF},
        {"alpha of the scheme's colours ignored", clBlack, {0xFF353535, 0xFFEEEEEC, 0xFF8AB4F8}, 0xEEEEEC},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint32_t got = ReadableColour(row.colour, row.scheme);
        EXPECT_EQ(got, row.expected) << std::hex << got;
        const std::uint32_t face = row.scheme.face & 0xFFFFFF;
        // A scheme is light when black contrasts with the face at least as much as white does and
        // pure blue already reads on it. The mid grey 0x808080 gives 5.32 against black but only
        // about 2.18 against blue, so it is not light and blue darkens there.
        const bool lightScheme = ContrastRatio(face, 0x000000) >= ContrastRatio(face, 0xFFFFFF) &&
                                 ContrastRatio(0x0000FF, face) >= ReadableContrast;
        if (lightScheme) {
            // On a light scheme nothing moves: a system colour becomes the scheme's text, and any
            // other colour stays the layout's own RGB.
            EXPECT_EQ(got, row.colour.system ? row.scheme.text & 0xFFFFFF : row.colour.argb & 0xFFFFFF);
            continue;
        }
        EXPECT_GE(ContrastRatio(got, face), ReadableContrast);
        const std::uint32_t own = row.colour.argb & 0xFFFFFF;
        // System colours, black and a colour that took the scheme's link are not expected to keep
        // the layout's hue.
        if (row.colour.system || own == 0x000000 || got == (row.scheme.link & 0xFFFFFF))
            continue;
        // Kept in hue, apart from the plain text, and by the least step: one step less does not read.
        EXPECT_EQ(hue(got), hue(own));
        EXPECT_NE(got, row.scheme.text & 0xFFFFFF);
        if (got != own) {
            // The mix goes towards white (+1) where white contrasts more with the face, and
            // towards black (-1) otherwise.
            const double away = ContrastRatio(face, 0x000000) < ContrastRatio(face, 0xFFFFFF) ? 1.0 : -1.0;
            int step = 1;
            // Finds the smallest step, in 255ths, whose mix gives the returned colour; if no step
            // does, step ends at 255 and the assertion below fails.
            while (step < 255 && MixedInHue(own, away * step / 255) != got)
                ++step;
            ASSERT_EQ(MixedInHue(own, away * step / 255), got) << "not the layout's colour mixed with white or black";
            // One step less must not read, so the returned colour is the least mix that does.
            EXPECT_LT(ContrastRatio(MixedInHue(own, away * (step - 1) / 255), face), ReadableContrast);
        }
    }
    // The blue lines and the pressed link differ on every dark scheme.
    for (const SchemeColours& dark : {breezeDark, adwaitaDark, dimLink, highContrastBlack})
        EXPECT_NE(ReadableColour(clBlue, dark), ReadableColour(clFuchsia, dark));
}
