#pragma once
// Windows Sockets 1.1, as much of it as the address check uses.
// The POSIX build answers the host's own name from the kernel's interface list (never from DNS),
// so that the address shown is the one the machine really uses.

#include <cstdint>

namespace wenlo::platform {

// NOLINTBEGIN(readability-identifier-naming): Windows Sockets' names
struct in_addr {
    std::uint32_t addr; ///< IPv4 address in network byte order
};

struct hostent {
    char* h_name;       ///< official name of the host
    char** h_aliases;   ///< null-terminated list of aliases
    short h_addrtype;   ///< address family (2 = IPv4)
    short h_length;     ///< bytes per address (4)
    char** h_addr_list; ///< null-terminated list of addresses, each h_length bytes in network order
};

struct WSADATA {
    std::uint16_t wVersion;
    std::uint16_t wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

constexpr int SocketError = -1;
/// WSAGetLastError's codes that the program tells apart.
constexpr int SocketErrorTooManyOpen = 10024; ///< no socket could be made: no descriptor left
constexpr int SocketErrorNoBuffers = 10055;   ///< no socket could be made: no memory for it
constexpr int SocketErrorHostNotFound = 11001;

/// Starts the sockets layer. Returns 0; nothing has to be started on POSIX.
int WSAStartup(std::uint16_t versionRequested, WSADATA* data);
/// Ends the sockets layer. Returns 0.
int WSACleanup();
/// Writes the local host's name, zero-terminated, into name (at most namelen bytes).
/// Returns 0, or SocketError when the name cannot be read or does not fit.
int gethostname(char* name, int namelen);
/// Looks a host name up. For the local host's own name (the name as the calling thread's last
/// gethostname read it, or as it is now) the answer is built from the kernel: first the source address
/// the kernel's route lookup picks for a fixed public destination (rtnl::HostRouteDestination), unless it
/// has no route there or the route leaves through an interface that is down or has no carrier; then the
/// other IPv4 addresses of the interfaces that are up and running (loopback excluded), the interface
/// of the lowest-metric default route first, then by interface index, primary addresses before
/// secondary ones; 127.0.0.1 when there is none. Other names go to the system resolver.
/// Returns null when nothing is found, or when the interfaces cannot be read because no socket can be
/// made (WSAGetLastError then says why). The entry lives until the next call on the same thread.
const hostent* gethostbyname(const char* name);
/// The error of the calling thread's last failed call (SocketErrorTooManyOpen, SocketErrorNoBuffers,
/// SocketErrorHostNotFound ...).
int WSAGetLastError();
/// Dotted-decimal text of an address, in a buffer of the calling thread that the next call overwrites.
char* inet_ntoa(in_addr in);
// NOLINTEND(readability-identifier-naming)

} // namespace wenlo::platform
