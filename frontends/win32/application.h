#pragma once
// The application object on Win32: the message loop with dialog-style keyboard handling, and the standard
// error box for an exception that escapes an event handler.

#include "core/product.h"

#include <windows.h>

namespace wenlo {

/// The title of the application's message boxes.
inline constexpr const char* ApplicationTitle = ProductTitle;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// Shows the standard error message for the exception being handled (call from a catch block): a
    /// message box captioned with the title, with the stop icon and an OK button. It belongs to owner, or
    /// when none is given to the main window that Run runs (none before it): also when another window is
    /// active, as when a timer tick fails while the user works elsewhere.
    void HandleException(HWND owner = nullptr);

    /// Shows the main window as the process's start-up information asks (maximised for
    /// SW_SHOWMAXIMIZED, minimised for SW_SHOWMINNOACTIVE, else normal) and dispatches messages until
    /// the main window is gone. Tab, the arrow keys, Enter and Space move and press as in a dialog.
    void Run(HWND mainWindow);

    /// The show command that Run uses for a start-up show command (10, SW_SHOWDEFAULT, when none is given).
    static int ShowCommandFor(int startupShowCommand);

private:
    HWND mainWindow_ = nullptr;
};

/// Makes System32 the only folder that modules are loaded from for the rest of the process (the
/// program's own folder, often Downloads, is never searched). The program's first call, before anything
/// else is loaded. Where the system lacks it (Windows 7 without its loader update) nothing changes: the
/// program's imports are known DLLs and it names every module it loads itself by its System32 place.
void LoadModulesFromSystem32Only();

/// The one application object of the program.
TApplication& Application();

} // namespace wenlo
