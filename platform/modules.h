#pragma once
// Run-time loading of modules (shared libraries).

namespace wenlo::platform {

using HMODULE = void*;
using FARPROC = void (*)();

/// Loads a module. A name without a folder ("Iphlpapi.dll") is the program's own module of that
/// name: on POSIX lib<name in lower case, without ".dll">.so, looked for beside the executable and
/// then in the folder the program was installed to. A name with a folder is opened as it stands.
/// Returns null when the module cannot be loaded.
HMODULE LoadLibraryA(const char* fileName);
/// Address of an exported function, or null.
FARPROC GetProcAddress(HMODULE module, const char* procName);
/// Releases a module loaded by LoadLibraryA. Returns nonzero on success.
int FreeLibrary(HMODULE module);

} // namespace wenlo::platform
