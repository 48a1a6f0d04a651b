// The log's held edit (ui/heldedit.h) on a control on paper: what is held, the line count while held, the
// one held deletion, and where the reader's first line and selection go.

#include "ui/heldedit.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <utility>
#include <vector>

using namespace wenlo;

namespace {

/// A log control on paper: its lines (each ends with a line break, one character), the reader's place, and
/// each replacement it was asked for.
class PaperLog : public HeldEdit<std::string> {
public:
    /// count lines, "line 0" on (7 characters each with the break).
    explicit PaperLog(int count) {
        for (int i = 0; i < count; ++i)
            lines.push_back("line " + std::to_string(i));
    }

    std::vector<std::string> lines;
    ReaderPlace place;
    int posts = 0;
    std::vector<std::string> replacements; ///< "first+count +added"

    int ControlLineCount() const override { return static_cast<int>(lines.size()); }
    void PostFlush() override { ++posts; }
    ReaderPlace ReadPlace() const override { return place; }
    TextRun Replace(int first, int count, const std::vector<std::string>& added) override {
        replacements.push_back(std::to_string(first) + "+" + std::to_string(count) + " +" +
                               std::to_string(added.size()));
        const auto begin = lines.begin() + first;
        const int from = CharactersBefore(first);
        const int removed = CharactersBefore(first + count) - from;
        lines.erase(begin, begin + count);
        lines.insert(lines.end(), added.begin(), added.end());
        return {from, removed};
    }
    void PutPlace(const ReaderPlace& p) override { place = p; }

    int CharactersBefore(int line) const {
        return std::accumulate(lines.begin(), lines.begin() + line, 0,
                               [](int sum, const std::string& l) { return sum + static_cast<int>(l.size()) + 1; });
    }
};

} // namespace

// A deletion and the lines after it are one replacement; another deletion, or one after added lines, puts
// the held edit in first. While held, the line count is the log's as it will be.
TEST(HeldEdit, OneDeletionAndTheLinesAfterItAreOneEdit) {
    PaperLog log(10);
    log.DeleteLines(0, 3);
    log.AddLines(std::vector<std::string>{"a", "b"});
    log.AddLine("c");
    EXPECT_EQ(log.LineCount(), 10);
    EXPECT_EQ(log.lines.size(), 10u); // nothing reached the control yet
    EXPECT_EQ(log.posts, 1);
    log.DeleteLines(8, 5); // a second deletion: the first edit goes in, this one (two lines left) is held
    EXPECT_EQ(log.replacements, (std::vector<std::string>{"0+3 +3"}));
    EXPECT_EQ(log.LineCount(), 8);
    log.DeleteLines(0, 1);
    log.Flush();
    log.Flush();
    EXPECT_EQ(log.replacements, (std::vector<std::string>{"0+3 +3", "8+2 +0", "0+1 +0"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"line 4", "line 5", "line 6", "line 7", "line 8", "line 9", "a"}));
    EXPECT_EQ(log.posts, 3);

    // A deletion after added lines ends their edit first; a deletion of no line holds nothing.
    log.AddLine("d");
    log.DeleteLines(0, 1);
    EXPECT_EQ(log.replacements.back(), "0+0 +1");
    log.Flush();
    for (const auto& [first, count] : std::vector<std::pair<int, int>>{{-1, 1}, {0, 0}, {7, 1}}) {
        log.DeleteLines(first, count);
        EXPECT_FALSE(log.Held()) << first << "+" << count;
    }
    EXPECT_EQ(log.LineCount(), 7);
}

// The first line in view moves up by the lines taken above it, the selection keeps its text (or lands where
// the taken text was), and a reader following the end goes on following it.
TEST(HeldEdit, TheReadersPlaceStaysOnItsText) {
    const struct {
        const char* name;
        ReaderPlace before;
        int first, count;
        ReaderPlace after;
    } rows[] = {
        // Lines 0-2 (7 characters each with the break: "line N\n") go: 21 characters.
        {"scrolled up, below the deletion", {false, 5, 40, 44}, 0, 3, {false, 2, 19, 23}},
        {"inside the deletion", {false, 1, 8, 10}, 0, 3, {false, 0, 0, 0}},
        {"above the deletion", {false, 1, 8, 10}, 5, 2, {false, 1, 8, 10}},
        {"following the end", {true, 4, 0, 0}, 2, 2, {true, 2, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaperLog log(10);
        log.place = row.before;
        log.DeleteLines(row.first, row.count);
        log.AddLine("new");
        log.Flush();
        EXPECT_EQ(log.place.following, row.after.following);
        EXPECT_EQ(log.place.top, row.after.top);
        EXPECT_EQ(log.place.anchor, row.after.anchor);
        EXPECT_EQ(log.place.caret, row.after.caret);
    }
}
