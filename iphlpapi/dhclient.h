#pragma once
// dhclient's lease files: "lease { ... }" blocks in its configuration syntax.

#include "iphlpapi/sources.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wenlo::iphlpapi {

/// The last complete lease block of a dhclient lease file for the interface (quoted text is always a
/// value, and a block cut off before the next one begins is skipped). Blocks naming another interface
/// are ignored; blocks naming none count only when anyInterface is set (a file kept for one interface).
/// When acceptable is given, only leases of an address it accepts count.
std::optional<Lease> ParseDhclientLeases(std::string_view text, std::string_view interface, bool anyInterface,
                                         const std::vector<std::uint32_t>& acceptable = {});

/// The complete lease blocks of a file shared by several interfaces (dhclient.leases) that name their
/// interface, in file order: the interface's name and the lease.
std::vector<std::pair<std::string, Lease>> ParseNamedDhclientLeases(std::string_view text);

} // namespace wenlo::iphlpapi
