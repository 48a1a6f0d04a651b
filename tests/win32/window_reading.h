#pragma once
// The window read from this process as a screen reader or another program reads it: a window's text, its
// class and its place in its parent.

#include <windows.h>

#include <string>
#include <utility>

namespace wenlo::test {

/// A window's text, whole (WM_GETTEXT); from this process, so the window answers at once.
inline std::string windowText(HWND w) {
    const auto length = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const auto copied =
        SendMessageA(w, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

inline std::string className(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

/// The first visible top-level window of the class windowClass that the process pid owns; null while it has none.
inline HWND visibleWindowOf(DWORD pid, const char* windowClass) {
    struct Search {
        DWORD pid;
        const char* windowClass;
        HWND window = nullptr;
    } search{pid, windowClass};
    EnumWindows(
        [](HWND w, LPARAM found) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(found);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner != s->pid || className(w) != s->windowClass || !IsWindowVisible(w))
                return TRUE;
            s->window = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.window;
}

/// A child's place and size in its parent's client area.
inline RECT placeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

/// The clipboard's text in one format (CF_UNICODETEXT read as wchar_t, CF_TEXT as char), or `none` when the
/// clipboard cannot be opened or holds no text in that format.
template <class Char> std::basic_string<Char> clipboardText(HWND owner, UINT format, std::basic_string<Char> none) {
    std::basic_string<Char> text = std::move(none);
    if (OpenClipboard(owner)) {
        if (HANDLE data = GetClipboardData(format)) {
            if (const auto* chars = static_cast<const Char*>(GlobalLock(data))) {
                text = chars;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    return text;
}

} // namespace wenlo::test
