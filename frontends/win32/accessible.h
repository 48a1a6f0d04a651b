#pragma once
// What a screen reader learns of a control beyond what Windows tells it by the control's class: a role
// and a name of its own, and what its default action does.

#include <windows.h>

#include <functional>
#include <string>

namespace wenlo::win32 {

/// IAccessible's interface id (the import library's IID_IAccessible names a symbol of oleacc.dll), and those
/// of the standard object's other interfaces, which the answer passes through.
inline constexpr GUID AccessibleId = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline constexpr GUID EnumVariantId = {0x00020404, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID OleWindowId = {0x00000114, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID ServiceProviderId = {
    0x6d5140c1, 0x7436, 0x11ce, {0x80, 0x34, 0x00, 0xaa, 0x00, 0x60, 0x09, 0xfa}};
/// EVENT_OBJECT_LIVEREGIONCHANGED, raised for a line that is a live region when it changed.
inline constexpr DWORD EventLiveRegionChanged = 0x8019;

struct AccessibleFacts {
    long role = 0;                ///< ROLE_SYSTEM_...; 0: the class's own
    std::string name;             ///< empty: the class's own (the window text)
    const char* action = nullptr; ///< the default action's name ("Jump"), with press
    /// Carries the default action out; false when it cannot be any more (its window is gone). The object
    /// may outlive the control (a screen reader holds it): press must hold nothing that goes with it.
    std::function<bool()> press;
};

/// The answer to WM_GETOBJECT for a control: for OBJID_CLIENT, the system's accessible object for the
/// control with these facts in place of its own; 0 (the system's answer) otherwise or on failure. The
/// system object's other interfaces (IEnumVARIANT, IOleWindow, IServiceProvider) are passed through.
LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts);

/// Whether the system raises UI Automation notifications (UiaRaiseNotificationEvent, Windows 10 1709
/// on), found at run time in System32's uiautomationcore.dll.
bool HasNotifications();

/// Makes a line whose changes screen readers should speak wherever the focus is: where the system has
/// no notifications, it becomes a polite live region (Active Accessibility's dynamic annotation), set just
/// before its first announcement.
void MakeAnnounced(HWND line);

/// Clears what MakeAnnounced set, as the line's window goes.
void ForgetAnnounced(HWND line);

/// Tells screen readers that an announced line now reads text, beside the name-change event: a UI
/// Automation notification where the system has them, else the live region's change event.
void Announce(HWND line, const std::string& text);

} // namespace wenlo::win32
