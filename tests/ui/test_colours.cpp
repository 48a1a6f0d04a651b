// The colours of the layout's coloured texts (IP:, the address, Comment:, the kind, the link) in the
// schemes people use: exactly the layout's on light faces, readable (WCAG AA) on dark ones.

#include "ui/colours.h"

#include <gtest/gtest.h>

using namespace wenlo;

TEST(Colours, ContrastRatioAsWcagDefinesIt) {
    EXPECT_DOUBLE_EQ(ContrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0x123456, 0x123456), 1.0);
    EXPECT_NEAR(ContrastRatio(0x0000FF, 0x000000), 2.44, 0.01);
    EXPECT_NEAR(ContrastRatio(0x808080, 0x000000), 5.32, 0.01);
    EXPECT_EQ(ContrastRatio(0xFF000000, 0x00FFFFFF), 21.0) << "alpha plays no part";
}

TEST(Colours, LayoutColoursOnLightFacesDarkFacesFollowTheScheme) {
    using layout::clBlack;
    using layout::clBlue;
    using layout::clFuchsia;
    const struct {
        const char* name;
        layout::FontColour colour;
        SchemeColours scheme; // face, text, link
        std::uint32_t expected;
    } rows[] = {
        {"light: black stays", clBlack, {0xF0F0F0, 0x000000, 0x0066CC}, 0x000000},
        {"light: blue stays, not the link colour", clBlue, {0xF0F0F0, 0x000000, 0x0066CC}, 0x0000FF},
        {"classic grey face: blue stays", clBlue, {0xD4D0C8, 0x000000, 0x000080}, 0x0000FF},
        {"mid grey is still light", clBlue, {0x808080, 0x000000, 0xFFFFFF}, 0x0000FF},
        {"high contrast white: black stays", clBlack, {0xFFFFFF, 0x000000, 0x00009F}, 0x000000},
        {"dark theme: black follows the text", clBlack, {0x353535, 0xEEEEEC, 0x8AB4F8}, 0xEEEEEC},
        {"dark theme: blue follows the link", clBlue, {0x353535, 0xEEEEEC, 0x8AB4F8}, 0x8AB4F8},
        {"dark theme, dim link: white", clBlue, {0x353535, 0xEEEEEC, 0x1B6ACB}, 0xFFFFFF},
        {"dark theme, dim text: white", clBlack, {0x303030, 0x505050, 0x8AB4F8}, 0xFFFFFF},
        {"high contrast black: black becomes white", clBlack, {0x000000, 0xFFFFFF, 0xFFFF00}, 0xFFFFFF},
        {"high contrast black: blue follows the link", clBlue, {0x000000, 0xFFFFFF, 0xFFFF00}, 0xFFFF00},
        {"high contrast black: a pressed link stays fuchsia", clFuchsia, {0x000000, 0xFFFFFF, 0xFFFF00}, 0xFF00FF},
        {"dark theme: a pressed link follows the link", clFuchsia, {0x353535, 0xEEEEEC, 0x8AB4F8}, 0x8AB4F8},
        {"system text colour is the scheme's", layout::clWindowText, {0x353535, 0xEEEEEC, 0x8AB4F8}, 0xEEEEEC},
        {"alpha of the scheme's colours ignored", clBlack, {0xFF353535, 0xFFEEEEEC, 0xFF8AB4F8}, 0xEEEEEC},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint32_t got = ReadableColour(row.colour, row.scheme);
        EXPECT_EQ(got, row.expected) << std::hex << got;
        if (ContrastRatio(row.scheme.face, 0x000000) < ContrastRatio(row.scheme.face, 0xFFFFFF)) {
            EXPECT_GE(ContrastRatio(got, row.scheme.face), ReadableContrast);
        }
    }
}
