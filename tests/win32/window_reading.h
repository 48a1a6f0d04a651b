#pragma once
// The window read from this process as a screen reader or another program reads it: a window's text, its
// class and its place in its parent.

#include <windows.h>

#include <string>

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

/// A text of the A calls (UTF-8 under the program's manifest) as the characters a window shows.
inline std::wstring wideOf(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

inline std::string className(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

/// A child's place and size in its parent's client area.
inline RECT placeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace wenlo::test
