#pragma once
// The log control's held edit, kept once for every front end: a deletion and the lines added after it reach
// the control as one edit, and the reader's place (the first line in view, the selection) is read once
// before it and put back once after it, moved as the removed text asks.

#include <algorithm>
#include <utility>
#include <vector>

namespace wenlo {

/// Where a line or a character of the log is after count of them were removed from first on: one before the
/// removed run stays, one after it moves up by count, one inside it lands on first.
inline constexpr int AfterRemoval(int index, int first, int count) {
    return index < first ? index : index >= first + count ? index - count : first;
}

/// What the reader looks at in the log.
struct ReaderPlace {
    bool following = true; ///< the view showed the end: it goes on showing it
    int top = 0;           ///< the first line in view
    int anchor = 0;        ///< the selection's fixed end, in characters of the control's text
    int caret = 0;         ///< the selection's moving end (the caret)
};

/// A run of the control's text, in its characters.
struct TextRun {
    int from = 0;
    int count = 0;
};

/// A log control whose edits are held and put in as one: at most one deletion, then the lines added after
/// it. A front end's log derives from it (Text: its text type) and implements the five calls below on its
/// control; what is held, the line count while held and where the reader's place goes are decided here.
template <class Text> class HeldEdit {
public:
    HeldEdit() = default;
    virtual ~HeldEdit() = default;
    HeldEdit(const HeldEdit&) = delete;
    HeldEdit& operator=(const HeldEdit&) = delete;

    /// The log's lines with the held edit (an empty control holds none).
    int LineCount() const {
        return held_ ? lines_ - deleteCount_ + static_cast<int>(added_.size()) : ControlLineCount();
    }
    /// One new last line (a text without line breaks), held with the edit.
    void AddLine(const Text& text) {
        Hold();
        added_.push_back(text);
    }
    /// New last lines, in order, held with the edit.
    template <class Lines> void AddLines(const Lines& lines) {
        if (lines.begin() == lines.end())
            return;
        Hold();
        added_.insert(added_.end(), lines.begin(), lines.end());
    }
    /// Removes count lines from line first on (those there are). One deletion before any added line is held
    /// with the edit; any other puts the edit in first.
    void DeleteLines(int first, int count) {
        if (held_ && (deleteCount_ > 0 || !added_.empty()))
            Flush();
        const int lines = LineCount();
        if (first < 0 || count <= 0 || first >= lines)
            return;
        Hold();
        deleteFirst_ = first;
        deleteCount_ = std::min(first + count, lines) - first;
    }
    /// Puts the held edit into the control, if any: one replacement between reading the reader's place and
    /// putting it back, the first line in view and the selection moved with the text removed before them.
    void Flush() {
        if (!held_)
            return;
        // Taken first: whatever the replacement sends to the control finds nothing held.
        held_ = false;
        const std::vector<Text> added = std::exchange(added_, {});
        const int first = deleteFirst_, count = std::exchange(deleteCount_, 0);
        ReaderPlace place = ReadPlace();
        const TextRun removed = Replace(first, count, added);
        if (count > 0) {
            place.top = AfterRemoval(place.top, first, count);
            place.anchor = AfterRemoval(place.anchor, removed.from, removed.count);
            place.caret = AfterRemoval(place.caret, removed.from, removed.count);
        }
        PutPlace(place);
    }
    /// Whether an edit is held.
    bool Held() const { return held_; }

protected:
    /// The lines the control holds now (an empty control: none).
    virtual int ControlLineCount() const = 0;
    /// An edit begins: the control is to call Flush before it handles its next event.
    virtual void PostFlush() = 0;
    /// What the reader looks at now.
    virtual ReaderPlace ReadPlace() const = 0;
    /// One replacement in the control: count lines from first on (none when count is 0) removed with their
    /// line breaks, then the lines added at the end. Returns the characters removed.
    virtual TextRun Replace(int first, int count, const std::vector<Text>& added) = 0;
    /// The reader's place put back: the selection, and the first line in view (or the end, when following).
    virtual void PutPlace(const ReaderPlace& place) = 0;

private:
    void Hold() {
        if (held_)
            return;
        // Read while nothing is held: the control may put a held edit in before it answers.
        lines_ = ControlLineCount();
        held_ = true;
        PostFlush();
    }

    bool held_ = false;
    int lines_ = 0; ///< the control's lines when the edit began
    int deleteFirst_ = 0, deleteCount_ = 0;
    std::vector<Text> added_;
};

} // namespace wenlo
