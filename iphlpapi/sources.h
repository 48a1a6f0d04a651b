#pragma once
// The local files the IP Helper module reads besides the kernel, and the parsers for them.
// Nothing here sends anything anywhere; every file is read with a size cap and malformed lines are skipped.

#include "iphlpapi/text.h"
#include "platform/posix/uniquefd.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wenlo::iphlpapi {

/// Every file and folder the module looks at, in one place (tests replace them with mounts).
struct SourcePaths {
    std::string sysClassNet = "/sys/class/net";               ///< <if>/wireless, <if>/phy80211, <if>/device/driver
    std::string udevData = "/run/udev/data";                  ///< n<ifindex>: hardware model from udev's database
    std::string networkdLeases = "/run/systemd/netif/leases"; ///< <ifindex>: systemd-networkd's lease
    std::string dhclientDir = "/var/lib/dhcp";                ///< dhclient.<if>.leases, dhclient.leases
    std::string dhclientAltDir = "/var/lib/dhclient";         ///< the same on Fedora and RHEL, and dhclient-<if>.leases
    std::string dhcpcdDir = "/var/lib/dhcpcd";                ///< <if>.lease: the server's reply as sent
    std::string networkManagerDir = "/var/lib/NetworkManager"; ///< dhclient-*-<if>.lease, internal-*-<if>.lease
    std::string sambaConfig = "/etc/samba/smb.conf";           ///< [global] wins server
};

/// The paths of a running system.
const SourcePaths& SystemPaths();

/// What a DHCP lease tells about an interface. Addresses are in network byte order; 0 = unknown.
struct Lease {
    std::uint32_t address = 0;            ///< the address leased (fixed-address / ADDRESS=)
    std::uint32_t server = 0;             ///< the DHCP server
    std::optional<std::int64_t> seconds;  ///< lease time
    std::optional<std::int64_t> expires;  ///< end of the lease, seconds since the epoch (UTC)
    std::vector<std::uint32_t> wins;      ///< NetBIOS name servers, in the order given
    std::optional<std::int64_t> obtained; ///< when it was bound, where its client tells it apart from its end
    /// From NetworkManager's folder: NetworkManager's answer on the bus, when it gives one, stands in its place
    /// (its own client's file holds the address alone, and a file outlives the lease it held).
    bool networkManager = false;
};

/// Reads a regular file of at most maxBytes; a larger file gives its last maxBytes when tail is set,
/// nothing otherwise. Nothing for a missing or special file.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, bool tail = false);
/// The same, with path relative to the open folder dirfd (or AT_FDCWD); modified, when given, receives the
/// file's modification time (seconds since the epoch) from the status the read takes anyway.
std::optional<std::string> ReadSmallFileAt(int dirfd, const std::string& path, std::size_t maxBytes, bool tail = false,
                                           std::int64_t* modified = nullptr);

/// The latest time a lease may name: the last second of the year 9999 (UTC).
inline constexpr std::int64_t LatestLeaseEpoch = 253402300799;
/// The longest lease: DHCP's lease time is 32 bits wide (all ones meaning a lease without end).
inline constexpr std::int64_t LongestLease = 0xFFFFFFFF;

/// A time a lease may name: seconds since the epoch from 0 to LatestLeaseEpoch; nothing otherwise.
std::optional<std::int64_t> LeaseEpoch(std::int64_t seconds);
/// Seconds since the epoch as lease files write them: a decimal number from 0 to LatestLeaseEpoch.
std::optional<std::int64_t> ParseLeaseEpoch(std::string_view text);
/// A lease time in seconds: a decimal number from 0 to LongestLease.
std::optional<std::int64_t> ParseLeaseSeconds(std::string_view text);
/// When the lease began: the time its store gives (obtained), else its end less its length, when both are
/// known and in range and the start is not before the epoch; nothing otherwise.
std::optional<std::int64_t> LeaseObtained(const Lease& lease);

/// Whether a lease is in force at now (seconds since the epoch): one whose end has come is not (a lease a
/// client released ends at the release). A lease of unknown end is taken to be in force.
bool LeaseInForce(const Lease& lease, std::int64_t now);

/// A lease whose store was written when it was bound (modified) and tells its length but not its times:
/// obtained then, ending its length later (never, for a lease without end).
void DateFromStore(Lease& lease, std::int64_t modified);

/// Interface names come from the kernel; still, only a name that stays inside a folder is used as a
/// file name in one.
bool SafeName(std::string_view name);

/// Whether a lease belongs to an interface with these current addresses: a lease of another address
/// is stale. A lease that names no address is taken as it is.
bool AcceptableLease(const Lease& lease, const std::vector<std::uint32_t>& addresses);

/// A lease file in the KEY=VALUE form of systemd-networkd (also written by NetworkManager's own client).
std::optional<Lease> ParseNetworkdLease(std::string_view text);

/// dhcpcd's lease file: the server's DHCP reply (a BOOTP message) as it was received. The address is the
/// one offered, the server option 54 (else the header's server), the length option 51, WINS option 44;
/// nothing when it is not a DHCPACK. (Options the server put in the header's fields are not read.)
std::optional<Lease> ParseDhcpcdLease(std::string_view bytes);

/// The WINS servers of Samba's configuration: "wins server" in the [global] section.
std::vector<std::uint32_t> ParseSambaWins(std::string_view text);

/// The hardware model of an udev database entry: vendor and model from its hardware database, joined.
std::string ParseUdevModel(std::string_view text);

/// The lease files of the DHCP clients, for one pass over the interfaces: each folder is listed and dhclient's
/// shared lease files read at most once, when first needed, however many interfaces are asked about; only
/// files that are there and match an interface are opened. A folder's names are kept for later passes while
/// its status (device, inode, modification and change times) stays the same, so that a pass over unchanged
/// folders asks only their status; so are the texts of small files (the status asked in place of an open, a
/// status, a read and a close). A folder or file changed in the last seconds is read again each time (a change
/// within the same tick of the file system's clock would not show in its status).
class LeaseFiles {
public:
    /// now: the wall-clock time of the listing, seconds since the epoch.
    LeaseFiles(const SourcePaths& paths, std::int64_t now) : paths_(paths), now_(now) {}
    LeaseFiles(const LeaseFiles&) = delete;
    LeaseFiles& operator=(const LeaseFiles&) = delete;

    /// The lease of an interface from the files of the DHCP clients: systemd-networkd, dhclient (its
    /// folder on Debian, on Fedora, NetworkManager's), NetworkManager's own client, dhcpcd. addresses are
    /// the interface's current IPv4 addresses; a lease of another address is stale, and one whose end has
    /// come is not in force: neither is used. Of the leases left, the one obtained last wins (a client that
    /// took the interface over holds the lease in force); of leases obtained at the same time (or at times
    /// their stores do not tell), the first in the order above.
    std::optional<Lease> Find(int ifindex, const std::string& interface, const std::vector<std::uint32_t>& addresses);

private:
    struct Folder {
        bool listed = false;
        std::string path;                                      ///< with a slash at its end, once listed
        std::shared_ptr<const std::vector<std::string>> names; ///< sorted
    };
    const std::vector<std::string>& Names(Folder& folder, const std::string& path);
    std::optional<std::string> Read(const Folder& folder, const std::string& name, std::size_t maxBytes, bool tail,
                                    std::int64_t* modified = nullptr) const;

    const SourcePaths& paths_;
    std::int64_t now_;
    Folder networkd_, dhclient_, dhclientAlt_, networkManager_, dhcpcd_;
    bool sharedRead_ = false;
    std::vector<std::pair<std::string, Lease>>
        shared_; ///< dhclient.leases of both folders: interface and lease of each block
};

} // namespace wenlo::iphlpapi
