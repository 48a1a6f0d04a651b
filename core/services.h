#pragma once
// The platform services the program uses, gathered so that front ends and tests can hand in their own.

#include "platform/desktop.h"
#include "platform/regional.h"
#include "platform/sockets.h"

#include <cstdint>
#include <functional>
#include <string>

namespace wenlo {

/// Each member defaults to the platform layer's function; a front end may replace some (the Qt one opens
/// addresses with the desktop's opener and learns its verdict, and rings the window system's bell when no
/// event sound plays).
struct Services {
    std::function<int(char* name, int length)> gethostname = platform::gethostname;
    std::function<const platform::hostent*(const char* name)> gethostbyname = platform::gethostbyname;
    std::function<int()> WSAGetLastError = platform::WSAGetLastError;
    std::function<int(unsigned type)> MessageBeep = platform::MessageBeep;
    std::function<void(unsigned milliseconds)> Sleep = platform::Sleep;
    std::function<std::intptr_t(void* owner, const char* operation, const char* file, const char* parameters,
                                const char* directory, int showCommand)>
        ShellExecuteA = platform::ShellExecuteA;
    /// Opens a web address with the system's handler without waiting for the handler: calls outcome once,
    /// with ShellExecuteA's codes (above ShellLastError when the handler took the address), when the handler's
    /// verdict is known, at once or later from the calling thread's event loop. Unset, ShellExecuteA's
    /// result is the verdict (as on Windows, where it is final).
    std::function<void(void* owner, const char* address, std::function<void(std::intptr_t result)> outcome)>
        openAddress;
    std::function<platform::LocalDateTime()> now = platform::Now;
    /// Read once, when the window is created.
    std::function<platform::RegionalSettings()> regionalSettings = platform::UserRegionalSettings;
    /// The IP Helper module the window loads at creation.
    std::string ipHelperModuleName = "Iphlpapi.dll";
};

} // namespace wenlo
