// What keyboard and screen-reader users meet, decided once for every front end (ui/readers.h): the host
// line shortened to its room, what copying a line takes, when a line is announced, and the tab sequence.

#include "ui/readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wenlo;

namespace {

/// A font on paper: every character (not byte) 10 px wide, "…" too.
int TenPerCharacter(const std::string& text) {
    // Counts UTF-8 lead bytes. Continuation bytes are 10xxxxxx, so each character counts once,
    // including the three-byte "…".
    int characters = 0;
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    return 10 * characters;
}

} // namespace

TEST(Readers, HostLineGivesWayToTheAddress) {
    struct Case {
        const char* name;
        const char* line;
        int room;
        const char* shown;
    };
    const Case cases[] = {
        {"fits whole", "office-pc: 10.0.0.7", 190, "office-pc: 10.0.0.7"},
        {"one pixel short: the name loses two characters for the ellipsis", "office-pc: 10.0.0.7", 189,
         "office-…: 10.0.0.7"},
        {"the name goes first, the address stays whole", "office-pc: 10.0.0.7", 100, "…: 10.0.0.7"},
        {"no room even for the address: it is still whole", "office-pc: 10.0.0.7", 20, "…: 10.0.0.7"},
        {"the last \": \" splits name and address", "a: b: 10.0.0.7", 120, "a…: 10.0.0.7"},
        {"a line without an address is shortened as a name", "office-pc", 50, "offi…"},
        {"whole characters go, never a byte of one", "bürö-pc: 10.0.0.7", 130, "bü…: 10.0.0.7"},
        {"an empty line fits", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = FitHostLine(c.line, c.room, TenPerCharacter);
        EXPECT_EQ(shown, c.shown);
        // For a shortened line with an address, the part from the last ": " must survive whole at
        // the end.
        if (shown != c.line && std::string(c.line).find(": ") != std::string::npos) {
            EXPECT_TRUE(shown.ends_with(std::string(c.line).substr(std::string(c.line).rfind(": "))));
        }
    }
}

// The whole line is copied instead only for Label4 or Label5, and only when the selection runs
// from 0 to the full shown length and is not empty. Otherwise no value comes back, and the control
// copies its own selection.
TEST(Readers, CopyingAWholeLineCopiesTheWholeLine) {
    struct Case {
        const char* name;
        ControlId line;
        int start, end, shown;
        bool whole;
    };
    const Case cases[] = {
        {"all of a shortened host line", ControlId::Label4, 0, 11, 11, true},
        {"all of the kind", ControlId::Label5, 0, 19, 19, true},
        {"a part: the control copies it", ControlId::Label4, 2, 11, 11, false},
        {"from the start, not to the end", ControlId::Label4, 0, 10, 11, false},
        {"an empty line", ControlId::Label5, 0, 0, 0, false},
        {"a label that is no line", ControlId::Label1, 0, 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The full host line is passed, so a whole selection of its shortened form yields the
        // unshortened text.
        const auto copied = CopiedInstead(c.line, "office-pc: 10.0.0.7", c.start, c.end, c.shown);
        EXPECT_EQ(copied.has_value(), c.whole);
        if (copied) {
            EXPECT_EQ(*copied, "office-pc: 10.0.0.7");
        }
    }
}

// Only the host line and the kind are announced, and only when their text differs. Label1 stays
// silent even though "IP: " and "IP:" differ.
TEST(Readers, ALineIsAnnouncedWhenItChangesOnly) {
    EXPECT_TRUE(AnnouncesChange(ControlId::Label4, "", "office-pc: 10.0.0.7"));
    EXPECT_TRUE(AnnouncesChange(ControlId::Label5, "Probably Grey (LAN)", "Probably White (WAN)"));
    EXPECT_FALSE(AnnouncesChange(ControlId::Label4, "office-pc: 10.0.0.7", "office-pc: 10.0.0.7"));
    EXPECT_FALSE(AnnouncesChange(ControlId::Label1, "IP: ", "IP:"));
}

TEST(Readers, TabSequenceOfEachPanel) {
    using enum ControlId;
    struct Case {
        ControlId parent;
        std::vector<ControlId> order;
    };
    const Case cases[] = {
        // The log after its label; the buttons by their tab order.
        {MainPanel, {Label3, Memo1, BitBtn1, BitBtn2, BitBtn3}},
        {OptionsPanel, {BitBtn4, CheckBox1, CheckBox2}},
        // The link just before the OK it tabs to.
        {AboutPanel, {Label7, AboutOkBtn, StaticText1, StaticText2, Label6, Label8}},
        // The window's own after the panels: each line after its label, host line first.
        {Form, {Label1, Label4, Label2, Label5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ControlName(c.parent));
        // Each parent's tab order is compared whole, so an extra or misplaced control fails the
        // case.
        EXPECT_EQ(TabSequence(c.parent), c.order);
    }
}

// Enter and Space press the link only with no modifier held, and any other key never does.
TEST(Readers, EnterAndSpacePressTheLink) {
    const struct {
        LinkKey key;
        bool modifierHeld, presses;
    } rows[] = {
        {LinkKey::Enter, false, true}, {LinkKey::Space, false, true}, {LinkKey::Other, false, false},
        {LinkKey::Enter, true, false}, {LinkKey::Space, true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PressesLink(row.key, row.modifierHeld), row.presses)
            << static_cast<int>(row.key) << (row.modifierHeld ? " with a modifier" : "");
}
