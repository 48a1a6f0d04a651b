#include "platform/desktop.h"

#include <windows.h>

#include <shellapi.h>

namespace wenlo::platform {

int MessageBeep(unsigned type) {
    return ::MessageBeep(type) ? 1 : 0;
}

void Sleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}

std::intptr_t ShellExecuteA(void* owner, const char* operation, const char* file, const char* parameters,
                            const char* directory, int showCommand) {
    // The shell (and the libraries it brings with it) is loaded from System32 when a link is first
    // followed, not with the program: most runs never need it.
    using Function = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    static const Function shellExecute = [] {
        const ::HMODULE shell = ::LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shell ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(shell, "ShellExecuteA")))
                     : nullptr;
    }();
    if (!shellExecute)
        return SE_ERR_DLLNOTFOUND;
    return reinterpret_cast<std::intptr_t>(
        shellExecute(static_cast<HWND>(owner), operation, file, parameters, directory, showCommand));
}

} // namespace wenlo::platform
