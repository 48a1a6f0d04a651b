#pragma once
// The common controls library (version 6, which the manifest asks for), loaded at run time from System32
// (platform/modules.h): comctl32 is no known DLL, so the program does not import it, where Windows would
// look for it in the program's folder first. The manifest's side-by-side redirection gives version 6 from the system's
// assembly store.

#include "frontends/win32/handles.h"

#include <windows.h>

#include <commctrl.h>

namespace wenlo::win32 {

/// The functions the window uses. Loaded on first use; throws a Failure (ui/errors.h) when the library or
/// one of them is missing.
struct CommonControls {
    decltype(&::ImageList_Create) ImageList_Create;
    decltype(&::ImageList_Add) ImageList_Add;
    decltype(&::ImageList_Destroy) ImageList_Destroy;
    decltype(&::InitCommonControlsEx) InitCommonControlsEx;
};
const CommonControls& Comctl();

namespace detail {
inline void FreeImageList(HIMAGELIST list) {
    Comctl().ImageList_Destroy(list);
}
} // namespace detail
using ImageListHandle = Owned<HIMAGELIST, detail::FreeImageList>;

/// Hands a window's messages to handler first, with data as its last argument; the subclass removes itself
/// when the window is destroyed. handler passes on what it does not take with DefSubclass. One subclass a
/// window, kept in the program (not in a window property, which the common controls' SetWindowSubclass
/// looks up for every message: under wine a round trip to its server each time); the handler sees the
/// messages in UTF-16, as a common controls subclass does.
void Subclass(HWND window, SUBCLASSPROC handler, DWORD_PTR data = 0);
/// What the window would do with a message without its subclass (Subclass).
LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace wenlo::win32
