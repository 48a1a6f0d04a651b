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
    return reinterpret_cast<std::intptr_t>(
        ::ShellExecuteA(static_cast<HWND>(owner), operation, file, parameters, directory, showCommand));
}

} // namespace wenlo::platform
