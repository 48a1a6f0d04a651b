#pragma once
// The state that the window's handlers share for the whole run.

#include "core/services.h"
#include "platform/iphlpapi.h"
#include "platform/modules.h"

#include <string>

namespace wenlo {

/// State shared by the window's handlers. Texts are in the locale's encoding.
struct TScanState {
    std::string CurrentAddress;
    std::string PreviousAddress;
    std::string HostLine;
    std::string AddressComment;
    bool TrackingOn = false;
    bool BeepOn = true;
    platform::HMODULE IpHelperModule = nullptr;
    platform::GetAdaptersInfoFn GetAdaptersInfoEntry = nullptr;
    /// Why IpHelperModule could not be loaded, naming the module's file; empty when it was.
    std::string IpHelperLoadFailure;
    /// The module files passed over while IpHelperModule was looked for, with the reasons; the first
    /// adapter report writes it into the log once and empties it.
    std::string IpHelperLoadNote;
    /// The system bus addresses of the environment that the IP Helper module passes over; the first
    /// adapter report writes it into the log once and empties it.
    std::string SystemBusNote;
};

/// At the window's creation: starts the sockets layer and loads the IP Helper module named by the
/// services (state.IpHelperModule stays null when it cannot be loaded).
void OpenSession(TScanState& state, const Services& services);
/// At the window's end: ends the sockets layer and releases the module.
void CloseSession(TScanState& state);

} // namespace wenlo
