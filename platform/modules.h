#pragma once
// Run-time loading of modules (shared libraries).

#include <string>

namespace wenlo::platform {

using HMODULE = void*;
using FARPROC = void (*)();

/// Loads a module. A name without a folder ("Iphlpapi.dll") is the program's own module of that
/// name: on POSIX lib<name in lower case, without ".dll">.so, looked for beside the executable and
/// then in ../lib/wenlo relative to the executable's folder. On POSIX a file is used only when it is a
/// regular file and it and every folder above it belong to root or to the user the program runs as and
/// nobody else may write them; any other file in those places is passed over (ModulePassedOver says
/// why). When no usable file is found, a module of that name linked into the program
/// (RegisterBuiltInModule) is used. A usable file that cannot be loaded is not passed over. On Windows
/// such a name is a system module, loaded from System32 alone (never from the program's or the current
/// folder). A name with a folder is opened as it stands, under the same rule. Special files (a FIFO, a
/// device) are never read, so loading never waits on one.
/// Returns null when the module cannot be loaded; ModuleLoadFailure then says why.
HMODULE LoadLibraryA(const char* fileName);
/// Address of an exported function, or null.
FARPROC GetProcAddress(HMODULE module, const char* procName);
/// Releases a module loaded by LoadLibraryA. Returns nonzero on success.
int FreeLibrary(HMODULE module);

/// Why the calling thread's last LoadLibraryA returned null, as a phrase naming the file it found or
/// the places it looked in ("the module /opt/wenlo/lib/wenlo/libiphlpapi.so could not be loaded
/// (invalid ELF header)"); empty after one that succeeded.
std::string ModuleLoadFailure();
/// The files that the calling thread's last LoadLibraryA passed over because they could not be trusted
/// or were no regular files, each with the reason ("the file /tmp/x/libiphlpapi.so was passed over: its
/// folder /tmp/x is writable by others"), joined by "; "; empty when none was. Always empty on Windows.
std::string ModulePassedOver();
/// The system bus addresses in the environment (DBUS_SYSTEM_BUS_ADDRESS) that the program's own IP Helper
/// module passes over, since it reads the bus at a unix socket alone: a phrase naming them ("the system
/// bus address \"tcp:host=10.0.0.1,port=9\" in DBUS_SYSTEM_BUS_ADDRESS was passed over ..."), or empty.
/// Always empty on Windows.
std::string SystemBusPassedOver();
/// The file a module was loaded from; for a module linked into the program, the program's own file
/// followed by " (built in)". Empty for null.
std::string ModuleFileName(HMODULE module);
/// Makes an export of a module linked into the program known under the module's name, for
/// LoadLibraryA to use when no file of that name is found. Call before the module is loaded (a
/// static initialiser of the program does). On Windows, whose system provides the module, the program
/// links none in, and this records nothing.
void RegisterBuiltInModule(const char* fileName, const char* procName, FARPROC proc);

} // namespace wenlo::platform
