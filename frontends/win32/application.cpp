/*
 * Restricts module loading to System32 where the loader allows it, holds the single application
 * object, and runs the message loop. Run records the main window so HandleException can give its
 * error box that owner while the loop runs; the record is cleared when Run returns.
 */
#include "frontends/win32/application.h"

#include "ui/errors.h"

namespace wenlo {

void LoadModulesFromSystem32Only() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // SetDefaultDllDirectories is looked up by name, so where kernel32 lacks it nothing changes.
    auto set = kernel ? reinterpret_cast<SetDirectories>(
                            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                      : nullptr;
    if (set)
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

TApplication& Application() {
    static TApplication application;
    return application;
}

void TApplication::HandleException(HWND owner) {
    const std::string text = HandledErrorText();
    if (!owner && mainWindow_ && IsWindow(mainWindow_))
        owner = mainWindow_;
    MessageBoxA(owner, text.c_str(), ApplicationTitle, MB_OK | MB_ICONERROR);
}

int TApplication::ShowCommandFor(int startupShowCommand) {
    switch (startupShowCommand) {
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWMINNOACTIVE:
        return SW_SHOWMINNOACTIVE;
    default:
        return SW_SHOWNORMAL;
    }
}

void TApplication::Run(HWND mainWindow) {
    mainWindow_ = mainWindow;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    // Without STARTF_USESHOWWINDOW, SW_SHOWDEFAULT falls to ShowCommandFor's default, so the
    // window shows normally.
    const int startupShow = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    ShowWindow(mainWindow, ShowCommandFor(startupShow));
    UpdateWindow(mainWindow);

    MSG message;
    // The loop ends on WM_QUIT (0), on a GetMessageA error (-1), or once the main window is gone.
    while (IsWindow(mainWindow) && GetMessageA(&message, nullptr, 0, 0) > 0) {
        // A message taken for dialog navigation is neither translated nor dispatched again.
        if (IsDialogMessageA(mainWindow, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    mainWindow_ = nullptr;
}

} // namespace wenlo
