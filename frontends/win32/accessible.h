#pragma once
// What a screen reader learns of a control beyond what Windows tells it by the control's class: a role
// and a name of its own, and what its default action does.

#include <windows.h>

#include <functional>
#include <string>

namespace wenlo::win32 {

struct AccessibleFacts {
    long role = 0;                ///< ROLE_SYSTEM_...; 0: the class's own
    std::string name;             ///< empty: the class's own (the window text)
    const char* action = nullptr; ///< the default action's name ("Jump"), with press
    std::function<void()> press;
};

/// The answer to WM_GETOBJECT for a control: for OBJID_CLIENT, the system's accessible object for the
/// control with these facts in place of its own; 0 (the system's answer) otherwise or on failure.
LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts);

} // namespace wenlo::win32
