#pragma once
// The state that the window's handlers share for the whole run.

#include "platform/iphlpapi.h"
#include "platform/modules.h"

#include <cstdint>
#include <string>

namespace wenlo {

/// State shared by the window's handlers. Texts are in the locale's encoding.
struct TScanState {
    std::string CurrentAddress;
    std::string PreviousAddress;
    std::string HostLine;
    std::string AddressComment;
    std::uint8_t TrackingOn = 0;
    std::uint8_t BeepOn = 1;
    platform::HMODULE IpHelperModule = nullptr;
    platform::GetAdaptersInfoFn GetAdaptersInfoEntry = nullptr;
};

} // namespace wenlo
