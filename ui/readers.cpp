/*
 * Decides what keyboard and screen-reader users meet on every front end: panel names and labels,
 * how the host line is shortened and copied, the tab order and the first focus.
 */
#include "ui/readers.h"

#include <algorithm>

namespace wenlo {

const char* PanelName(ControlId panel) {
    switch (panel) {
    case ControlId::MainPanel:
        return "Main";
    case ControlId::OptionsPanel:
        return "Options";
    case ControlId::AboutPanel:
        return "About";
    default:
        return nullptr;
    }
}

ControlId LabelOf(ControlId control) {
    return control == ControlId::Memo1 ? ControlId::Label3 : ControlId::Form;
}

std::string FitHostLine(const std::string& line, int room, const std::function<int(const std::string&)>& measure) {
    if (measure(line) <= room)
        return line;
    static constexpr const char* Ellipsis = "\u2026";
    // The last ": " splits name from address, and the tail keeps the ": " itself, so a too-wide
    // "ab: 1" tries "ab…: 1", then "a…: 1", until one fits.
    const std::size_t split = line.rfind(": ");
    const std::string tail = split == std::string::npos ? std::string() : line.substr(split);
    std::string head = split == std::string::npos ? line : line.substr(0, split);
    std::string shown = head + Ellipsis + tail;
    // Stops once the name is gone, so the result can still exceed room when "…" and the address
    // alone do not fit.
    while (!head.empty() && measure(shown) > room) {
        // One whole character off the name: its last lead byte and what follows it.
        std::size_t last = head.size() - 1;
        // UTF-8 continuation bytes have the form 10xxxxxx; backing over them reaches the lead
        // byte.
        while (last > 0 && (static_cast<unsigned char>(head[last]) & 0xC0) == 0x80)
            --last;
        head.erase(last);
        shown = head + Ellipsis + tail;
    }
    return shown;
}

std::optional<std::string> CopiedInstead(ControlId line, const std::string& whole, int selectionStart, int selectionEnd,
                                         int shownLength) {
    // With 12 characters shown, a selection from 0 to 12 copies the whole line, while 1 to 12
    // leaves the control's own copy.
    if (!IsSelectableLine(line) || shownLength <= 0 || selectionStart != 0 || selectionEnd < shownLength)
        return std::nullopt;
    return whole;
}

std::vector<ControlId> TabSequence(ControlId parent) {
    std::vector<ControlId> order;
    if (parent == ControlId::Form) {
        for (ControlId line : {HostLineControl, CommentControl}) {
            order.push_back(LineLabel(line));
            order.push_back(line);
        }
        return order;
    }
    // By tab order, then those without one, each group in the list's order.
    for (int tabOrder = 0; tabOrder <= ControlCount; ++tabOrder) {
        for (const layout::Control& c : layout::Controls()) {
            if (c.parent == parent && (tabOrder < ControlCount ? c.tabOrder == tabOrder : c.tabOrder < 0))
                order.push_back(c.id);
        }
    }
    const auto moveBefore = [&order](ControlId moved, ControlId before) {
        const auto from = std::find(order.begin(), order.end(), moved);
        const auto to = std::find(order.begin(), order.end(), before);
        if (from == order.end() || to == order.end())
            return;
        // Either rotation puts moved just before before: in [A,B,C], moving A before C gives
        // [B,A,C], and moving C before A gives [C,A,B].
        if (from < to)
            std::rotate(from, from + 1, to);
        else
            std::rotate(to, from, from + 1);
    };
    for (const layout::Control& c : layout::Controls()) {
        if (LabelOf(c.id) != ControlId::Form)
            moveBefore(LabelOf(c.id), c.id);
    }
    moveBefore(LinkControl, LinkTabsBefore);
    return order;
}

ControlId FirstFocus() {
    for (const layout::Control& panel : layout::Controls()) {
        // Panels are tried in the list's order, and within one only a memo, button or check box is
        // chosen.
        if (layout::KindOf(panel.id) != layout::Kind::Panel || !panel.visible || !panel.enabled)
            continue;
        for (ControlId id : TabSequence(panel.id)) {
            const layout::Kind kind = layout::KindOf(id);
            if (kind == layout::Kind::Memo || kind == layout::Kind::BitBtn || kind == layout::Kind::CheckBox)
                return id;
        }
    }
    return ControlId::Form;
}

} // namespace wenlo
