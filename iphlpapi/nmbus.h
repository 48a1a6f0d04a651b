#pragma once
// NetworkManager's own DHCP client keeps its leases in memory; it tells them over the system bus.

#include "iphlpapi/sources.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wenlo::iphlpapi {

/// What NetworkManager says of the named interfaces, from the DHCP4Config objects of its devices. An
/// interface is in the map when NetworkManager, running, answered about it: with the lease it holds, or with
/// nothing when it holds none (it does not know the device, or the device has no DHCP lease). Interfaces it
/// could not be asked about are not: all of them when there is no system bus, no NetworkManager or no
/// libdbus. libdbus is loaded at run time (the module works without it), NetworkManager is never started for
/// this, and the questions stop after about timeoutMs in all. The bus is the one sysbus::Choose picks (a unix
/// socket, never another transport).
std::map<std::string, std::optional<Lease>> NetworkManagerLeases(const std::vector<std::string>& interfaces,
                                                                 int timeoutMs);

/// The lease in NetworkManager's DHCP option table (dhcp_server_identifier, dhcp_lease_time, expiry,
/// netbios_name_servers, ip_address), given as key and text pairs. Nothing when it names no server.
std::optional<Lease> LeaseFromNetworkManagerOptions(const std::map<std::string, std::string>& options);

} // namespace wenlo::iphlpapi
