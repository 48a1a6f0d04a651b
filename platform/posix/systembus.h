#pragma once
// Which system bus the IP Helper module reads: the well-known socket, or a unix:path= address that
// DBUS_SYSTEM_BUS_ADDRESS gives; no other transport (TCP, a program to start, an abstract socket...).

#include <string>
#include <vector>

namespace wenlo::sysbus {

/// The socket of the system bus where the environment names none.
inline constexpr const char* WellKnownSocket = "/var/run/dbus/system_bus_socket";

struct Choice {
    std::string path;                    ///< the socket file to connect to (absolute)
    std::string address;                 ///< the same as a bus address for libdbus: "unix:path=" and the escaped path
    std::vector<std::string> passedOver; ///< the variable's addresses of other kinds, in its order
};

/// The bus to read, given the value of DBUS_SYSTEM_BUS_ADDRESS (null or empty: not set). The first of its
/// addresses (separated by ";") that is a unix socket named by an absolute path (unix:path=, with no
/// other key than guid=, %xx escapes undone) that fits sockaddr_un's sun_path with its terminating zero is
/// used; every address of another kind is passed over, and so is one whose values hold a byte that the bus
/// address syntax allows only escaped (anything but [-0-9A-Za-z_/.\*]). With none usable, the well-known
/// socket.
Choice Choose(const char* variable);

} // namespace wenlo::sysbus
