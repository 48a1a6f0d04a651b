#include "platform/modules.h"

#include <windows.h>

#include <string>

namespace wenlo::platform {

namespace {

thread_local std::string lastFailure;

bool HasFolder(const char* fileName) {
    for (const char* c = fileName; *c; ++c) {
        if (*c == '\\' || *c == '/' || *c == ':')
            return true;
    }
    return false;
}

// A system module named without a folder comes from System32 only: never from the program's folder (often
// Downloads, where anyone's DLL may lie) or the current folder. Where the flag is unknown (Windows 7 without
// its loader update) the module is named by its full path in System32 instead.
::HMODULE LoadSystemModule(const char* fileName) {
    if (::HMODULE module = ::LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    if (::GetLastError() != ERROR_INVALID_PARAMETER)
        return nullptr;
    char folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder)
        return nullptr;
    const std::string path = std::string(folder, n) + "\\" + fileName;
    return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace

HMODULE LoadLibraryA(const char* fileName) {
    lastFailure.clear();
    if (!fileName || !*fileName) {
        lastFailure = "no module name";
        return nullptr;
    }
    if (HMODULE module = HasFolder(fileName) ? ::LoadLibraryA(fileName) : LoadSystemModule(fileName))
        return module;
    const DWORD error = ::GetLastError();
    char text[512] = {};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                               sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
        --n;
    lastFailure = std::string("the module ") + fileName + " could not be loaded (" +
                  (n > 0 ? std::string(text, n) : "error " + std::to_string(error)) + ")";
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!module || !procName)
        return nullptr;
    return reinterpret_cast<FARPROC>(::GetProcAddress(static_cast<::HMODULE>(module), procName));
}

int FreeLibrary(HMODULE module) {
    return module && ::FreeLibrary(static_cast<::HMODULE>(module)) ? 1 : 0;
}

std::string ModuleLoadFailure() {
    return lastFailure;
}

std::string ModulePassedOver() {
    return {}; // system modules come from System32 only
}

std::string SystemBusPassedOver() {
    return {}; // no system bus here
}

std::string ModuleFileName(HMODULE module) {
    if (!module)
        return {};
    char path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(static_cast<::HMODULE>(module), path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}

void RegisterBuiltInModule(const char*, const char*, FARPROC) {
    // Windows itself provides Iphlpapi.dll; the Windows program links no copy of it in.
}

} // namespace wenlo::platform
