/*
 * Runs one address check: resolves this computer's name to its first IPv4 address, stores the
 * address and its kind in the shared scan state, and shows them in the window. It beeps when the
 * address changed and logs the result, followed by the adapter report. On failure the address is
 * left empty with the no-address comment, and the window and log are still updated.
 */
#include "inspect/address.h"

#include "core/product.h"
#include "inspect/adapters.h"
#include "log/eventlog.h"
#include "platform/desktop.h"
#include "platform/sockets.h"

#include <cstring>

namespace wenlo {

void CheckAddress(const Context& context) {
    const Services& os = context.services;
    TScanState& state = context.state;
    // Saved before the lookup so the beep test below compares with the last check's address; going
    // from an address to a failed lookup (empty) also counts as a change.
    state.PreviousAddress = state.CurrentAddress;

    char hostName[128] = {};
    std::string failure;
    const platform::hostent* entry = nullptr;
    if (os.gethostname(hostName, sizeof hostName) != 0) {
        hostName[0] = '\0';
        failure = "Address lookup failed: gethostname could not read this computer's name.";
    } else {
        // gethostname may fill the whole buffer without a terminator, so the last byte is forced
        // to end the string before gethostbyname reads it.
        hostName[sizeof hostName - 1] = '\0';
        entry = os.gethostbyname(hostName);
        // The error code is read only when the lookup returned nothing and the service provides
        // WSAGetLastError; otherwise it is 0, so neither socket-shortage branch can be taken.
        const int error = entry || !os.WSAGetLastError ? 0 : os.WSAGetLastError();
        if (error == platform::SocketErrorTooManyOpen || error == platform::SocketErrorNoBuffers)
            failure = std::string("Address lookup failed: gethostbyname could not make a socket to read the "
                                  "addresses of \"") +
                      hostName + "\" (" +
                      (error == platform::SocketErrorTooManyOpen ? "too many open files" : "no buffer space") + ").";
        else if (!entry)
            failure = std::string("Address lookup failed: gethostbyname found no entry for \"") + hostName + "\".";
        else if (!entry->h_addr_list || !entry->h_addr_list[0])
            failure = std::string("Address lookup failed: gethostbyname gave no address for \"") + hostName + "\".";
    }

    if (failure.empty()) {
        state.HostLine = entry->h_name ? entry->h_name : hostName;
        platform::in_addr address{};
        std::memcpy(&address.addr, entry->h_addr_list[0], sizeof address.addr);
        state.CurrentAddress = platform::inet_ntoa(address);
        state.AddressComment = ClassifyAddress(state.CurrentAddress);
    } else {
        state.HostLine = entry && entry->h_name ? entry->h_name : hostName;
        state.CurrentAddress.clear();
        state.AddressComment = CommentNoAddress;
    }
    // After a failure CurrentAddress is empty, so the line ends in ": " with nothing after it.
    state.HostLine += ": " + state.CurrentAddress;

    if (state.BeepOn && state.PreviousAddress != state.CurrentAddress)
        os.MessageBeep(platform::MessageBeepOk);

    context.address.SetCaption("[" + state.CurrentAddress + "] " + ProductName + " " + ProductVersion);
    context.address.SetHostLine(state.HostLine);
    context.address.SetComment(state.AddressComment);

    if (!failure.empty())
        LogEvent(context, failure);
    LogEvent(context, state.HostLine);
    LogEvent(context, "ADAPTERS INFO:  ");
    ReportAdapters(context);
}

} // namespace wenlo
