#pragma once
// Reading the kernel's links, addresses and routes over rtnetlink (no traffic leaves the machine).

#include "platform/posix/uniquefd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wenlo::rtnl {

/// The public address (host byte order) whose route decides which address is the host's own:
/// 198.41.0.4, a.root-servers.net, in no private or special range and not a resolver that networks
/// route on their own. It is only asked about, never sent to.
constexpr std::uint32_t HostRouteDestination = 0xC6290004;

/// The IPv4 addresses (network byte order) by which this host is known. First the source address the
/// kernel picks for HostRouteDestination (its route lookup with policy rules, preferred sources, nexthop
/// objects and multipath, as `ip route get` shows it), when it has a route there through an interface
/// that is up and running. Then, without repeating it, the addresses of the interfaces that are up and
/// running, loopback excluded; the interface of the lowest-metric IPv4 default route first, then the others
/// by interface index; within an interface, primary addresses before secondary ones; link-local addresses
/// (169.254/16) after all others. Empty when there is none or the kernel cannot be asked; error, when given,
/// is then set to why the kernel could not be asked (the errno of making the socket: EMFILE when the process
/// has no descriptor left), 0 otherwise.
std::vector<std::uint32_t> HostAddresses(int* error = nullptr);

/// One network interface (RTM_NEWLINK).
struct Link {
    int index = 0;
    std::string name;                   ///< IFLA_IFNAME
    std::uint32_t flags = 0;            ///< IFF_* flags
    std::uint16_t type = 0;             ///< ARPHRD_* hardware type
    std::vector<std::uint8_t> hardware; ///< IFLA_ADDRESS bytes; empty when the link has none
    std::string kind;                   ///< IFLA_INFO_KIND ("veth", "bridge", "tun"...); empty for plain devices
    std::string alias;                  ///< IFLA_IFALIAS; empty when none is set
    std::string parentDevice;           ///< IFLA_PARENT_DEV_NAME: the device under the link (Linux 5.16 on)
};

/// One IPv4 address of an interface (RTM_NEWADDR).
struct Address {
    int index = 0;              ///< interface index
    std::uint32_t address = 0;  ///< network byte order (IFA_LOCAL, else IFA_ADDRESS)
    std::uint8_t prefixLen = 0; ///< bits of the network part
    std::uint32_t flags = 0;    ///< IFA_F_* flags, the full 32 bits from IFA_FLAGS when the kernel sends it
    bool hasCacheInfo = false;  ///< the fields below were sent (IFA_CACHEINFO)
    std::uint32_t updated = 0;  ///< time of the last change, hundredths of a second since boot
    std::uint32_t validLft = 0; ///< seconds of validity left when read; 0xFFFFFFFF = forever

    bool Secondary() const;
    bool Permanent() const;
};

/// One IPv4 route (RTM_NEWROUTE). A multipath route gives one entry per next hop.
struct Route {
    std::uint32_t table = 0;           ///< routing table (RTA_TABLE when sent); 254 main, 255 local
    std::uint8_t protocol = 0;         ///< RTPROT_* origin (kernel, boot, static, dhcp...)
    std::uint8_t type = 0;             ///< RTN_* (unicast, local, broadcast...)
    std::uint8_t dstLen = 0;           ///< prefix length of the destination; 0 for a default route
    std::uint32_t gateway = 0;         ///< next hop, network byte order; 0 when there is none
    int oif = 0;                       ///< outgoing interface index; 0 when not given
    std::uint32_t priority = 0;        ///< metric (RTA_PRIORITY); 0 when not given
    std::uint32_t nexthopId = 0;       ///< RTA_NH_ID: the kernel's nexthop object the route goes through; 0 when none
    std::uint32_t preferredSource = 0; ///< RTA_PREFSRC, network byte order: the source address; 0 when not given

    bool IsDefault() const;
};

/// One nexthop object of the kernel (RTM_NEWNEXTHOP, Linux 5.3 on), which routes may name by its id
/// instead of carrying their own gateway and interface: a single next hop, or a group of them.
struct Nexthop {
    std::uint32_t id = 0;
    std::uint32_t gateway = 0;        ///< IPv4 gateway, network byte order; 0 when none or not IPv4
    int oif = 0;                      ///< outgoing interface index; 0 when not given
    bool blackhole = false;           ///< traffic through it is dropped
    std::vector<std::uint32_t> group; ///< the ids of a group's members; empty for a single next hop
};

/// Everything read in one go. The lists are all empty when a dump could not be completed.
struct Snapshot {
    std::vector<Link> links;
    std::vector<Address> addresses;
    std::vector<Route> routes;
};

/// Dumps links, IPv4 addresses and IPv4 unicast routes of every table from the kernel (network namespace of
/// the calling thread), routes through nexthop objects resolved. Waits at most about a second for each
/// answer. A dump that concurrent changes keep interrupting is repeated for about half a second; the
/// last one that ran to its end is then used.
/// error as with HostAddresses.
Snapshot ReadSnapshot(int* error = nullptr);

/// One rtnetlink socket (network namespace of the calling thread at construction) that fills a snapshot
/// in steps, for a caller that may not need every part. Each step waits at most about a second.
class SnapshotReader {
public:
    SnapshotReader();
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    /// Replaces the links (sorted by index) and IPv4 addresses of snapshot; false when the kernel cannot
    /// be asked or a dump fails, the lists then empty.
    bool ReadLinksAndAddresses(Snapshot& snapshot);
    /// Replaces the IPv4 unicast routes of every table (the only kind the readers use); false, and no routes, when the
    /// dump fails.
    bool ReadRoutes(Snapshot& snapshot);
    /// The kernel's route to destination (network byte order), as it would send to it from this process:
    /// one entry with the outgoing interface, gateway and the source address it picks (preferredSource).
    /// Nothing when the kernel has no route there or cannot be asked.
    std::optional<Route> RouteTo(std::uint32_t destination);
    /// Why the socket could not be made (an errno value), 0 when it was.
    int Error() const;
    /// Forgets the socket without closing it (see ChangeWatch::Abandon); the reader then reads nothing.
    void Abandon();

private:
    class Socket;
    std::unique_ptr<Socket> socket_;
};

/// A subscription to the kernel's notices of changed links, IPv4 addresses, IPv4 routes and nexthop
/// objects (network namespace of the calling thread at construction), for a caller that keeps a snapshot
/// for a while: Reset just before reading the snapshot, then Changed tells whether it may be stale. The
/// kernel queues a notice before the call that changed its tables returns, so no change made after Reset is
/// missed; one made during the dump is reported too, though the dump may already show it.
class ChangeWatch {
public:
    ChangeWatch();
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    /// Whether the subscription holds; without it Changed is always true.
    bool Valid() const { return fd_.Valid(); }
    /// Drops the notices queued so far.
    void Reset();
    /// Whether a notice came since the last Reset, or notices were lost (the queue overran), or the
    /// socket cannot tell. Does not wait.
    bool Changed();
    /// Forgets the socket without closing it: for a child process that inherited the watch, whose
    /// descriptor numbers may since name other files.
    void Abandon() { fd_.Release(); }

private:
    platform::UniqueFd fd_;
};

/// Parsers of single messages, for the dump reader and for tests. Each takes the whole netlink
/// message (header included) and returns nothing when it is short, of another kind or of another family.
std::optional<Link> ParseLink(std::span<const std::byte> message);
std::optional<Address> ParseAddress(std::span<const std::byte> message);
/// Appends the routes of one message (several for a multipath route); returns false when it is not one.
bool ParseRoute(std::span<const std::byte> message, std::vector<Route>& out);
std::optional<Nexthop> ParseNexthop(std::span<const std::byte> message);

/// Gives each route that names a nexthop object, and that the kernel sent without an interface of its
/// own, the interface and gateway of that object; a route through a group becomes one route per
/// member, as a multipath route does. Routes through an unknown or blackhole nexthop stay as they are.
void ResolveNexthops(std::vector<Route>& routes, const std::vector<Nexthop>& nexthops);

/// The preferred IPv4 default route: the lowest metric among unicast default routes with an outgoing
/// interface in the main table, else among those of other tables except the local one. ifindex > 0 restricts it to
/// routes through that interface. Null when there is none.
const Route* PreferredDefaultRoute(const std::vector<Route>& routes, int ifindex = 0);

/// The ordering rule of HostAddresses() applied to a snapshot and, when given, the kernel's route to
/// HostRouteDestination (SnapshotReader::RouteTo). Link-local addresses (169.254/16) come after every
/// other address, in the same order among themselves, unless the kernel's route picks one.
std::vector<std::uint32_t> OrderHostAddresses(const Snapshot& snapshot, const Route* kernelChoice = nullptr);

} // namespace wenlo::rtnl
