#pragma once
// The two views through which the program's logic reaches the window. Each front end implements them.
// Texts are the locale's byte strings.

#include <string>
#include <vector>

namespace wenlo {

/// What the user reads: the window caption, the host line (Label4) and the comment (Label5).
class AddressView {
public:
    virtual ~AddressView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetHostLine(const std::string& text) = 0;
    virtual void SetComment(const std::string& text) = 0;
};

/// The event log's control (Memo1). The log asks the control, because the user can type into it.
class LogView {
public:
    virtual ~LogView() = default;
    /// An empty control has 0 lines.
    virtual int LineCount() const = 0;
    /// The line at index, or an empty text when there is none.
    virtual std::string Line(int index) const = 0;
    /// One new last line. The text holds no line break: the log (log/eventlog.h) sees to that.
    virtual void AddLine(const std::string& text) = 0;
    /// New last lines, in order, as one edit of the control: what the reader looks at is kept once for
    /// all of them. The same lines as AddLine for each text, one after the other.
    virtual void AddLines(const std::vector<std::string>& texts) = 0;
    /// Removes count lines from line first on (those that exist).
    virtual void DeleteLines(int first, int count) = 0;
    /// Enables and shows the control (the control alone, not its panel).
    virtual void Reveal() = 0;
};

} // namespace wenlo
