#pragma once
// Desktop services: the beep, pausing the calling thread, opening an address with the system's handler.

#include <cstdint>

namespace wenlo::platform {

/// MessageBeep's type for the default event sound.
constexpr unsigned MessageBeepOk = 0;
/// ShellExecuteA's show command that opens the handler's window in its normal size.
constexpr int ShowRestore = 9;
/// ShellExecuteA's results: above ShellLastError when a handler was started, an error code otherwise.
constexpr std::intptr_t ShellLastError = 32;
constexpr std::intptr_t ShellStarted = 33;
constexpr std::intptr_t ShellFileNotFound = 2;
constexpr std::intptr_t ShellNoAssociation = 31;

/// Plays the desktop's default event sound ("bell") without waiting for it: on POSIX the sound is
/// played on a thread of its own, one at a time, with at most one more waiting (a beep asked for while
/// one waits joins it), so a sound server that does not answer never holds the caller. Returns nonzero
/// when the sound was requested, 0 when the desktop has no event sounds or the last beep could not be
/// played (a front end may then ring its window system's bell).
int MessageBeep(unsigned type);
/// Pauses the calling thread for the given number of milliseconds.
void Sleep(unsigned milliseconds);
/// Opens file (a web address) with the system's default handler ("open" is the only operation).
/// owner is the native handle of the top-level window, or null. Returns ShellStarted when the handler
/// was started, ShellFileNotFound when it is not installed or the address is empty, ShellNoAssociation
/// otherwise.
std::intptr_t ShellExecuteA(void* owner, const char* operation, const char* file, const char* parameters,
                            const char* directory, int showCommand);

} // namespace wenlo::platform
