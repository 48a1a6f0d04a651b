#include "platform/modules.h"

#include <windows.h>

namespace wenlo::platform {

HMODULE LoadLibraryA(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    return ::LoadLibraryA(fileName);
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!module || !procName)
        return nullptr;
    return reinterpret_cast<FARPROC>(::GetProcAddress(static_cast<::HMODULE>(module), procName));
}

int FreeLibrary(HMODULE module) {
    return module && ::FreeLibrary(static_cast<::HMODULE>(module)) ? 1 : 0;
}

} // namespace wenlo::platform
