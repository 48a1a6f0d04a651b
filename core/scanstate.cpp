/*
 * Brackets the window's life. OpenSession starts the sockets layer, loads the IP Helper module
 * named by the services, and records either why the load failed or which files were passed over.
 * CloseSession ends the sockets layer and releases the module.
 */
#include "core/scanstate.h"

#include "platform/sockets.h"

namespace wenlo {

void OpenSession(TScanState& state, const Services& services) {
    platform::WSADATA data{};
    platform::WSAStartup(0x0101, &data);
    state.IpHelperModule = platform::LoadLibraryA(services.ipHelperModuleName.c_str());
    // Only one of the failure text and the load note is filled, depending on whether the module
    // loaded.
    state.IpHelperLoadFailure = state.IpHelperModule ? std::string() : platform::ModuleLoadFailure();
    state.IpHelperLoadNote = state.IpHelperModule ? platform::ModulePassedOver() : std::string();
    state.SystemBusNote = platform::SystemBusPassedOver();
}

void CloseSession(TScanState& state) {
    platform::WSACleanup();
    if (state.IpHelperModule) {
        platform::FreeLibrary(state.IpHelperModule);
        state.IpHelperModule = nullptr;
        // The entry is cleared along with the module, so a later check of either one sees nothing
        // loaded.
        state.GetAdaptersInfoEntry = nullptr;
    }
}

} // namespace wenlo
