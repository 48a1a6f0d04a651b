#pragma once
// Desktop services: the beep, pausing the calling thread, opening an address with the system's handler.

#include <cstdint>

namespace wenlo::platform {

constexpr unsigned MB_OK = 0;
constexpr int SW_RESTORE = 9;

/// Plays the desktop's default event sound ("bell"); falls back to the window system's bell.
/// Returns nonzero when a sound was requested.
int MessageBeep(unsigned type);
/// Pauses the calling thread for the given number of milliseconds.
void Sleep(unsigned milliseconds);
/// Opens file (a web address) with the system's default handler. owner is the top-level window
/// (a QWidget*) or null. Returns a value above 32 when the handler was started, 32 or less otherwise.
std::intptr_t ShellExecuteA(void* owner, const char* operation, const char* file, const char* parameters,
                            const char* directory, int showCommand);

} // namespace wenlo::platform

namespace wenlo::platform {

/// Makes the window's typeface available to the program where the desktop lacks it but a compatible
/// free copy is installed (Wine's Tahoma on Linux). Call once a QGuiApplication exists.
void InstallFallbackFonts();

} // namespace wenlo::platform
