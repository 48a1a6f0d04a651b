#include "platform/posix/rtnl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include <net/if.h> // before the linux/ headers, which define the same flags otherwise
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/nexthop.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace wenlo::rtnl {

namespace {

/// The receive buffer's first size: a dump's datagrams are at most 32 KiB unless one message is larger.
constexpr std::size_t ReceiveBuffer = 64 * 1024;
/// The largest datagram taken: well above any message the kernel builds (a link with every altname it
/// allows is about 66 KB), and a bound on what one answer may make this process allocate.
constexpr std::size_t LargestDatagram = 16 * 1024 * 1024;
constexpr int ReceiveTimeoutMs = 1000;
constexpr int DumpAttempts = 3; ///< dumps that fail outright (error, time-out)
/// How long a dump that concurrent changes interrupt is repeated before the last complete one is used.
constexpr std::chrono::milliseconds InterruptedBudget{500};

/// How a dump ended.
enum class Dump {
    Failed,      ///< error or time-out: nothing usable
    Interrupted, ///< ran to its end, but the kernel's state changed meanwhile (NLM_F_DUMP_INTR)
    Consistent,
};

template <typename T> bool ReadStruct(std::span<const std::byte> bytes, T& out) {
    if (bytes.size() < sizeof(T))
        return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

/// Calls f(type, payload) for each well-formed attribute in bytes; stops at the first malformed one.
template <typename F> void ForEachAttribute(std::span<const std::byte> bytes, F&& f) {
    while (bytes.size() >= sizeof(rtattr)) {
        rtattr attr;
        std::memcpy(&attr, bytes.data(), sizeof attr);
        if (attr.rta_len < sizeof(rtattr) || attr.rta_len > bytes.size())
            return;
        f(static_cast<unsigned short>(attr.rta_type & NLA_TYPE_MASK),
          bytes.subspan(RTA_LENGTH(0), attr.rta_len - RTA_LENGTH(0)));
        const std::size_t step = RTA_ALIGN(attr.rta_len);
        if (step >= bytes.size())
            return;
        bytes = bytes.subspan(step);
    }
}

template <typename T> std::optional<T> AttrValue(std::span<const std::byte> payload) {
    T value;
    if (!ReadStruct(payload, value))
        return std::nullopt;
    return value;
}

std::string AttrString(std::span<const std::byte> payload) {
    const char* text = reinterpret_cast<const char*>(payload.data());
    return std::string(text, strnlen(text, payload.size()));
}

/// The family header and the attributes after it, or nothing when the message is too short.
template <typename Header>
bool SplitMessage(std::span<const std::byte> message, std::uint16_t wantedType, Header& header,
                  std::span<const std::byte>& attributes) {
    nlmsghdr nlh;
    if (!ReadStruct(message, nlh) || nlh.nlmsg_type != wantedType || nlh.nlmsg_len < NLMSG_LENGTH(sizeof(Header)) ||
        nlh.nlmsg_len > message.size())
        return false;
    auto payload = message.subspan(NLMSG_HDRLEN, nlh.nlmsg_len - NLMSG_HDRLEN);
    ReadStruct(payload, header);
    const std::size_t skip = std::min<std::size_t>(NLMSG_ALIGN(sizeof(Header)), payload.size());
    attributes = payload.subspan(skip);
    return true;
}

} // namespace

class SnapshotReader::Socket {
public:
    Socket() : buffer_(new std::byte[ReceiveBuffer]), capacity_(ReceiveBuffer) {
        fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
        if (!fd_.Valid()) {
            error_ = errno;
            return;
        }
        timeval tv{ReceiveTimeoutMs / 1000, (ReceiveTimeoutMs % 1000) * 1000};
        setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Dump requests checked in full, so that the kernel applies their filters (Linux 4.20); an older
        // kernel ignores the filters, and what they would leave out is left out here.
        const int strict = 1;
        setsockopt(fd_.Get(), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &strict, sizeof strict);
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        socklen_t len = sizeof local;
        if (bind(fd_.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&local), &len) != 0) {
            error_ = errno;
            fd_.Reset();
            return;
        }
        portId_ = local.nl_pid;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Valid() const { return fd_.Valid(); }
    int Error() const { return error_; }
    void Abandon() { fd_.Release(); }

    /// Sends a request (a dump unless flags say otherwise) and hands every answer message to onMessage.
    template <typename Header>
    Dump Request(std::uint16_t type, const Header& header,
                 const std::function<void(std::span<const std::byte>)>& onMessage,
                 std::uint16_t flags = NLM_F_REQUEST | NLM_F_DUMP) {
        static std::atomic<std::uint32_t> sequence{1};
        const std::uint32_t seq = sequence.fetch_add(1, std::memory_order_relaxed);

        struct {
            nlmsghdr nlh;
            Header body;
        } request{};
        request.nlh.nlmsg_len = NLMSG_LENGTH(sizeof(Header));
        request.nlh.nlmsg_type = type;
        request.nlh.nlmsg_flags = flags;
        request.nlh.nlmsg_seq = seq;
        request.body = header;

        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        ssize_t sent;
        do {
            sent = sendto(fd_.Get(), &request, request.nlh.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                          sizeof kernel);
        } while (sent < 0 && errno == EINTR);
        if (sent != static_cast<ssize_t>(request.nlh.nlmsg_len))
            return Dump::Failed;

        bool interrupted = false;
        bool lost = false; // a datagram larger than the buffer was cut short: the dump is incomplete
        for (;;) {
            sockaddr_nl from{};
            const ssize_t got = Receive(from);
            if (got == Truncated) {
                if (!(flags & NLM_F_DUMP))
                    return Dump::Failed; // a single answer, and it was that datagram
                lost = true;             // read on to the dump's end, so that the socket is free for the next one
                continue;
            }
            if (got < 0)
                return Dump::Failed; // time-out, error, or a datagram beyond LargestDatagram
            if (from.nl_pid != 0)
                continue; // not from the kernel

            std::span<const std::byte> rest(buffer_.get(), static_cast<std::size_t>(got));
            while (rest.size() >= sizeof(nlmsghdr)) {
                nlmsghdr nlh;
                std::memcpy(&nlh, rest.data(), sizeof nlh);
                if (nlh.nlmsg_len < sizeof(nlmsghdr) || nlh.nlmsg_len > rest.size())
                    return Dump::Failed;
                const auto message = rest.first(nlh.nlmsg_len);
                const std::size_t step = std::min<std::size_t>(NLMSG_ALIGN(nlh.nlmsg_len), rest.size());
                rest = rest.subspan(step);

                if (nlh.nlmsg_seq != seq || (nlh.nlmsg_pid != 0 && nlh.nlmsg_pid != portId_))
                    continue; // an answer to some other request
                if (nlh.nlmsg_flags & NLM_F_DUMP_INTR)
                    interrupted = true;
                if (nlh.nlmsg_type == NLMSG_DONE) {
                    int status = 0;
                    ReadStruct(message.subspan(NLMSG_HDRLEN), status);
                    return status < 0 || lost ? Dump::Failed : Finished(interrupted);
                }
                if (nlh.nlmsg_type == NLMSG_ERROR) {
                    nlmsgerr err{};
                    if (!ReadStruct(message.subspan(NLMSG_HDRLEN), err) || err.error != 0)
                        return Dump::Failed;
                    continue; // an acknowledgement
                }
                if (nlh.nlmsg_type == NLMSG_NOOP || nlh.nlmsg_type == NLMSG_OVERRUN)
                    continue;
                onMessage(message);
                if (!(nlh.nlmsg_flags & NLM_F_MULTI))
                    return lost ? Dump::Failed : Finished(interrupted);
            }
        }
    }

private:
    static Dump Finished(bool interrupted) { return interrupted ? Dump::Interrupted : Dump::Consistent; }

    /// What Receive returns for a datagram larger than the buffer: it is lost, and the buffer has grown
    /// to its size, so that the dump asked again gets it whole.
    static constexpr ssize_t Truncated = -2;

    /// Reads the next datagram into buffer_. One message may be larger than any fixed buffer (a link
    /// with hundreds of long altnames), and the kernel then sends a datagram of its size: that datagram
    /// is lost (Truncated) and the buffer grown for the next dump. Returns the length, Truncated, or -1
    /// with errno set.
    ssize_t Receive(sockaddr_nl& from) {
        iovec iov{buffer_.get(), capacity_};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        ssize_t got;
        do {
            got = recvmsg(fd_.Get(), &msg, MSG_TRUNC); // the datagram's whole length even when cut short
        } while (got < 0 && errno == EINTR);
        if (got < 0 || static_cast<std::size_t>(got) <= capacity_)
            return got;
        if (static_cast<std::size_t>(got) > LargestDatagram) {
            errno = EMSGSIZE;
            return -1;
        }
        const std::size_t grown = std::max(static_cast<std::size_t>(got), capacity_ * 2);
        buffer_.reset(new std::byte[grown]);
        capacity_ = grown;
        return Truncated;
    }

    platform::UniqueFd fd_;
    int error_ = 0;
    std::uint32_t portId_ = 0;
    std::unique_ptr<std::byte[]> buffer_; ///< one receive buffer for every dump, never cleared
    std::size_t capacity_ = 0;            ///< bytes in buffer_; grows to the largest datagram seen
};

namespace {

/// A consistent dump into out, repeated while the kernel interrupts it, for InterruptedBudget; after
/// that the last interrupted dump that ran to its end stands (an entry that changed meanwhile may be
/// missing or doubled, the rest is there). False, and out empty, when no dump ran to its end.
template <typename Socket, typename Header, typename T, typename Parse>
bool DumpInto(Socket& socket, std::uint16_t type, const Header& header, std::vector<T>& out, Parse parse) {
    const auto deadline = std::chrono::steady_clock::now() + InterruptedBudget;
    std::vector<T> lastComplete;
    bool haveComplete = false;
    int failures = 0;
    for (;;) {
        out.clear();
        const Dump result =
            socket.Request(type, header, [&](std::span<const std::byte> message) { parse(message, out); });
        if (result == Dump::Consistent)
            return true;
        if (result == Dump::Interrupted) {
            lastComplete.swap(out);
            haveComplete = true;
        } else if (++failures >= DumpAttempts) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    out.clear();
    if (!haveComplete)
        return false;
    out.swap(lastComplete);
    return true;
}

} // namespace

bool Address::Secondary() const {
    return flags & IFA_F_SECONDARY;
}
bool Address::Permanent() const {
    return flags & IFA_F_PERMANENT;
}
bool Route::IsDefault() const {
    return dstLen == 0;
}

std::optional<Link> ParseLink(std::span<const std::byte> message) {
    ifinfomsg ifi{};
    std::span<const std::byte> attributes;
    if (!SplitMessage(message, RTM_NEWLINK, ifi, attributes))
        return std::nullopt;
    Link link;
    link.index = ifi.ifi_index;
    link.flags = ifi.ifi_flags;
    link.type = ifi.ifi_type;
    ForEachAttribute(attributes, [&](unsigned short type, std::span<const std::byte> payload) {
        switch (type) {
        case IFLA_IFNAME:
            link.name = AttrString(payload);
            break;
        case IFLA_ADDRESS:
            link.hardware.assign(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                 reinterpret_cast<const std::uint8_t*>(payload.data()) + payload.size());
            break;
        case IFLA_IFALIAS:
            link.alias = AttrString(payload);
            break;
        case IFLA_PARENT_DEV_NAME:
            link.parentDevice = AttrString(payload);
            break;
        case IFLA_LINKINFO:
            ForEachAttribute(payload, [&](unsigned short inner, std::span<const std::byte> innerPayload) {
                if (inner == IFLA_INFO_KIND)
                    link.kind = AttrString(innerPayload);
            });
            break;
        default:
            break;
        }
    });
    if (link.index <= 0)
        return std::nullopt;
    return link;
}

std::optional<Address> ParseAddress(std::span<const std::byte> message) {
    ifaddrmsg ifa{};
    std::span<const std::byte> attributes;
    if (!SplitMessage(message, RTM_NEWADDR, ifa, attributes) || ifa.ifa_family != AF_INET)
        return std::nullopt;
    Address address;
    address.index = static_cast<int>(ifa.ifa_index);
    address.prefixLen = ifa.ifa_prefixlen;
    address.flags = ifa.ifa_flags;
    std::optional<std::uint32_t> local, peer;
    ForEachAttribute(attributes, [&](unsigned short type, std::span<const std::byte> payload) {
        switch (type) {
        case IFA_LOCAL:
            local = AttrValue<std::uint32_t>(payload);
            break;
        case IFA_ADDRESS:
            peer = AttrValue<std::uint32_t>(payload);
            break;
        case IFA_FLAGS:
            if (auto v = AttrValue<std::uint32_t>(payload))
                address.flags = *v;
            break;
        case IFA_CACHEINFO:
            if (auto v = AttrValue<ifa_cacheinfo>(payload)) {
                address.hasCacheInfo = true;
                address.updated = v->tstamp;
                address.validLft = v->ifa_valid;
            }
            break;
        default:
            break;
        }
    });
    if (local)
        address.address = *local;
    else if (peer)
        address.address = *peer;
    else
        return std::nullopt;
    if (address.index <= 0 || address.prefixLen > 32)
        return std::nullopt;
    return address;
}

bool ParseRoute(std::span<const std::byte> message, std::vector<Route>& out) {
    rtmsg rtm{};
    std::span<const std::byte> attributes;
    if (!SplitMessage(message, RTM_NEWROUTE, rtm, attributes) || rtm.rtm_family != AF_INET || rtm.rtm_dst_len > 32)
        return false;
    Route route;
    route.table = rtm.rtm_table;
    route.protocol = rtm.rtm_protocol;
    route.type = rtm.rtm_type;
    route.dstLen = rtm.rtm_dst_len;
    std::span<const std::byte> multipath;
    ForEachAttribute(attributes, [&](unsigned short type, std::span<const std::byte> payload) {
        switch (type) {
        case RTA_TABLE:
            if (auto v = AttrValue<std::uint32_t>(payload))
                route.table = *v;
            break;
        case RTA_GATEWAY:
            if (auto v = AttrValue<std::uint32_t>(payload))
                route.gateway = *v;
            break;
        case RTA_OIF:
            if (auto v = AttrValue<std::uint32_t>(payload))
                route.oif = static_cast<int>(*v);
            break;
        case RTA_PRIORITY:
            if (auto v = AttrValue<std::uint32_t>(payload))
                route.priority = *v;
            break;
        case RTA_PREFSRC:
            if (auto v = AttrValue<std::uint32_t>(payload))
                route.preferredSource = *v;
            break;
        case RTA_MULTIPATH:
            multipath = payload;
            break;
        case RTA_NH_ID:
            if (auto v = AttrValue<std::uint32_t>(payload))
                route.nexthopId = *v;
            break;
        default:
            break;
        }
    });
    if (multipath.empty()) {
        out.push_back(route);
        return true;
    }
    // Each next hop: an rtnexthop header followed by its own attributes, rtnh_len bytes in all.
    while (multipath.size() >= sizeof(rtnexthop)) {
        rtnexthop hop;
        std::memcpy(&hop, multipath.data(), sizeof hop);
        if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > multipath.size())
            break;
        Route each = route;
        each.oif = hop.rtnh_ifindex;
        each.gateway = 0;
        ForEachAttribute(multipath.subspan(RTNH_LENGTH(0), hop.rtnh_len - RTNH_LENGTH(0)),
                         [&](unsigned short type, std::span<const std::byte> payload) {
                             if (type == RTA_GATEWAY)
                                 each.gateway = AttrValue<std::uint32_t>(payload).value_or(0);
                         });
        out.push_back(each);
        const std::size_t step = RTNH_ALIGN(hop.rtnh_len);
        if (step >= multipath.size())
            break;
        multipath = multipath.subspan(step);
    }
    return true;
}

std::optional<Nexthop> ParseNexthop(std::span<const std::byte> message) {
    nhmsg nhm{};
    std::span<const std::byte> attributes;
    if (!SplitMessage(message, RTM_NEWNEXTHOP, nhm, attributes))
        return std::nullopt;
    Nexthop nexthop;
    ForEachAttribute(attributes, [&](unsigned short type, std::span<const std::byte> payload) {
        switch (type) {
        case NHA_ID:
            nexthop.id = AttrValue<std::uint32_t>(payload).value_or(0);
            break;
        case NHA_OIF:
            if (auto v = AttrValue<std::uint32_t>(payload))
                nexthop.oif = static_cast<int>(*v);
            break;
        case NHA_GATEWAY:
            // An IPv4 route may use an IPv6 next hop; only an IPv4 one is a gateway here.
            if (nhm.nh_family == AF_INET && payload.size() == sizeof(std::uint32_t))
                nexthop.gateway = AttrValue<std::uint32_t>(payload).value_or(0);
            break;
        case NHA_BLACKHOLE:
            nexthop.blackhole = true;
            break;
        case NHA_GROUP:
            for (std::size_t at = 0; at + sizeof(nexthop_grp) <= payload.size(); at += sizeof(nexthop_grp))
                if (auto member = AttrValue<nexthop_grp>(payload.subspan(at)))
                    nexthop.group.push_back(member->id);
            break;
        default:
            break;
        }
    });
    if (nexthop.id == 0)
        return std::nullopt;
    return nexthop;
}

void ResolveNexthops(std::vector<Route>& routes, const std::vector<Nexthop>& nexthops) {
    auto find = [&](std::uint32_t id) -> const Nexthop* {
        const auto it = std::find_if(nexthops.begin(), nexthops.end(), [&](const Nexthop& n) { return n.id == id; });
        return it == nexthops.end() ? nullptr : &*it;
    };
    auto apply = [](Route route, const Nexthop& hop) {
        route.oif = hop.oif;
        route.gateway = hop.gateway;
        return route;
    };
    std::vector<Route> resolved;
    resolved.reserve(routes.size());
    for (const Route& route : routes) {
        const Nexthop* nexthop = route.nexthopId != 0 && route.oif == 0 ? find(route.nexthopId) : nullptr;
        if (!nexthop || nexthop->blackhole) {
            resolved.push_back(route);
        } else if (nexthop->group.empty()) {
            resolved.push_back(apply(route, *nexthop));
        } else {
            bool any = false;
            for (std::uint32_t id : nexthop->group)
                if (const Nexthop* member = find(id); member && !member->blackhole && member->group.empty()) {
                    resolved.push_back(apply(route, *member));
                    any = true;
                }
            if (!any)
                resolved.push_back(route);
        }
    }
    routes.swap(resolved);
}

SnapshotReader::SnapshotReader() : socket_(std::make_unique<Socket>()) {}
SnapshotReader::~SnapshotReader() = default;

void SnapshotReader::Abandon() {
    socket_->Abandon();
}

bool SnapshotReader::ReadLinksAndAddresses(Snapshot& snapshot) {
    snapshot.links.clear();
    snapshot.addresses.clear();
    if (!socket_->Valid())
        return false;
    // Counters are of no use here and make up a fair part of each link's message.
    struct {
        ifinfomsg ifi;
        rtattr attr;
        std::uint32_t mask;
    } linkRequest{};
    linkRequest.ifi.ifi_family = AF_UNSPEC;
    linkRequest.attr.rta_len = RTA_LENGTH(sizeof linkRequest.mask);
    linkRequest.attr.rta_type = IFLA_EXT_MASK;
    linkRequest.mask = RTEXT_FILTER_SKIP_STATS;
    static_assert(sizeof linkRequest == NLMSG_ALIGN(sizeof(ifinfomsg)) + RTA_SPACE(sizeof(std::uint32_t)));
    ifaddrmsg addressRequest{};
    addressRequest.ifa_family = AF_INET;

    // Addresses first: the kernel sizes the first answer of a new socket small, and only learns the size
    // of the receive buffer from the first read, so the larger link dump then arrives in fewer pieces.
    const bool ok = DumpInto(*socket_, RTM_GETADDR, addressRequest, snapshot.addresses,
                             [](std::span<const std::byte> m, std::vector<Address>& out) {
                                 if (auto address = ParseAddress(m))
                                     out.push_back(*address);
                             }) &&
                    DumpInto(*socket_, RTM_GETLINK, linkRequest, snapshot.links,
                             [](std::span<const std::byte> m, std::vector<Link>& out) {
                                 if (auto link = ParseLink(m))
                                     out.push_back(std::move(*link));
                             });
    if (!ok) {
        snapshot.links.clear();
        snapshot.addresses.clear();
        return false;
    }
    std::stable_sort(snapshot.links.begin(), snapshot.links.end(),
                     [](const Link& a, const Link& b) { return a.index < b.index; });
    return true;
}

bool SnapshotReader::ReadRoutes(Snapshot& snapshot) {
    snapshot.routes.clear();
    if (!socket_->Valid())
        return false;
    rtmsg routeRequest{};
    routeRequest.rtm_family = AF_INET;
    routeRequest.rtm_table = RT_TABLE_UNSPEC;
    // Unicast routes only: the local table's routes and the broadcast ones, several for each address, are
    // of no use to the readers of the snapshot and most of the dump otherwise.
    routeRequest.rtm_type = RTN_UNICAST;
    if (!DumpInto(*socket_, RTM_GETROUTE, routeRequest, snapshot.routes,
                  [](std::span<const std::byte> m, std::vector<Route>& out) { ParseRoute(m, out); }))
        return false;
    std::erase_if(snapshot.routes, [](const Route& r) { return r.type != RTN_UNICAST; });
    // Routes that name a nexthop object may come without interface and gateway (the kernel leaves them
    // out unless net.ipv4.nexthop_compat_mode is set). A kernel without nexthop objects sends no such route.
    if (std::any_of(snapshot.routes.begin(), snapshot.routes.end(),
                    [](const Route& r) { return r.nexthopId != 0 && r.oif == 0; })) {
        nhmsg nexthopRequest{};
        nexthopRequest.nh_family = AF_UNSPEC;
        std::vector<Nexthop> nexthops;
        if (DumpInto(*socket_, RTM_GETNEXTHOP, nexthopRequest, nexthops,
                     [](std::span<const std::byte> m, std::vector<Nexthop>& out) {
                         if (auto nexthop = ParseNexthop(m))
                             out.push_back(std::move(*nexthop));
                     }))
            ResolveNexthops(snapshot.routes, nexthops);
    }
    return true;
}

std::optional<Route> SnapshotReader::RouteTo(std::uint32_t destination) {
    if (!socket_->Valid())
        return std::nullopt;
    // What `ip route get` asks: the kernel's own lookup, rules and all, for traffic from this process
    // (its user id; no mark). Nothing is sent to the destination.
    struct {
        rtmsg rtm;
        rtattr attr;
        std::uint32_t destination;
    } request{};
    static_assert(sizeof request == NLMSG_ALIGN(sizeof(rtmsg)) + RTA_SPACE(sizeof(std::uint32_t)));
    request.rtm.rtm_family = AF_INET;
    request.rtm.rtm_dst_len = 32;
    request.attr.rta_len = RTA_LENGTH(sizeof request.destination);
    request.attr.rta_type = RTA_DST;
    request.destination = destination;
    std::vector<Route> answer;
    // No route is an error answer (ENETUNREACH, EHOSTUNREACH...), as is any failure: both give nothing.
    if (socket_->Request(
            RTM_GETROUTE, request, [&](std::span<const std::byte> m) { ParseRoute(m, answer); }, NLM_F_REQUEST) ==
            Dump::Failed ||
        answer.size() != 1)
        return std::nullopt;
    return answer.front();
}

int SnapshotReader::Error() const {
    return socket_->Error();
}

ChangeWatch::ChangeWatch() {
    fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!fd_.Valid())
        return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    bool ok = bind(fd_.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    for (int group : {RTNLGRP_LINK, RTNLGRP_IPV4_IFADDR, RTNLGRP_IPV4_ROUTE})
        ok = ok && setsockopt(fd_.Get(), SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) == 0;
    // Kernels before nexthop objects (5.3) have no such group, and no routes through them either.
    const int nexthops = RTNLGRP_NEXTHOP;
    setsockopt(fd_.Get(), SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &nexthops, sizeof nexthops);
    if (!ok)
        fd_.Reset();
}

ChangeWatch::~ChangeWatch() = default;

void ChangeWatch::Reset() {
    if (!fd_.Valid())
        return;
    // Bounded, in case changes keep coming faster than they are dropped: Changed then stays true.
    char discard[64];
    for (int i = 0; i < 4096; ++i) {
        const ssize_t got = recv(fd_.Get(), discard, sizeof discard, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0 && errno != EINTR && errno != ENOBUFS)
            return; // EAGAIN: nothing left
    }
}

bool ChangeWatch::Changed() {
    if (!fd_.Valid())
        return true;
    ssize_t got;
    do {
        got = recv(fd_.Get(), nullptr, 0, MSG_DONTWAIT | MSG_PEEK | MSG_TRUNC);
    } while (got < 0 && errno == EINTR);
    return !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

namespace {

/// Reads the interfaces, their addresses and the routes into snapshot with reader; error, when given,
/// receives the reader's socket error.
bool ReadWhole(SnapshotReader& reader, Snapshot& snapshot, int* error) {
    if (error)
        *error = reader.Error();
    return reader.ReadLinksAndAddresses(snapshot) && reader.ReadRoutes(snapshot);
}

} // namespace

Snapshot ReadSnapshot(int* error) {
    Snapshot snapshot;
    SnapshotReader reader;
    if (!ReadWhole(reader, snapshot, error))
        return Snapshot{};
    return snapshot;
}

const Route* PreferredDefaultRoute(const std::vector<Route>& routes, int ifindex) {
    const Route* bestMain = nullptr;
    const Route* bestOther = nullptr;
    for (const Route& route : routes) {
        if (!route.IsDefault() || route.type != RTN_UNICAST || route.oif <= 0 || route.table == RT_TABLE_LOCAL)
            continue;
        if (ifindex > 0 && route.oif != ifindex)
            continue;
        const Route*& best = route.table == RT_TABLE_MAIN ? bestMain : bestOther;
        if (!best || route.priority < best->priority)
            best = &route;
    }
    return bestMain ? bestMain : bestOther;
}

std::vector<std::uint32_t> OrderHostAddresses(const Snapshot& snapshot, const Route* kernelChoice) {
    std::vector<int> interfaces;
    for (const Link& link : snapshot.links) {
        constexpr unsigned Wanted = IFF_UP | IFF_RUNNING;
        if ((link.flags & Wanted) == Wanted && !(link.flags & IFF_LOOPBACK))
            interfaces.push_back(link.index);
    }
    std::sort(interfaces.begin(), interfaces.end());
    // The kernel's own choice of source goes first, unless it leaves through a link that is down or has
    // no carrier (the kernel still uses such a route unless ignore_routes_with_linkdown is set): the
    // working link's address is then the more useful answer.
    const bool kernelChoiceUsable = kernelChoice && kernelChoice->type == RTN_UNICAST &&
                                    kernelChoice->preferredSource != 0 &&
                                    std::binary_search(interfaces.begin(), interfaces.end(), kernelChoice->oif);

    // The preferred default route counts only when it leaves through an interface listed here.
    std::vector<Route> usable;
    for (const Route& route : snapshot.routes)
        if (std::binary_search(interfaces.begin(), interfaces.end(), route.oif))
            usable.push_back(route);
    if (const Route* route = PreferredDefaultRoute(usable)) {
        auto it = std::find(interfaces.begin(), interfaces.end(), route->oif);
        std::rotate(interfaces.begin(), it, it + 1);
    }

    std::vector<std::uint32_t> result;
    for (int index : interfaces) {
        for (bool wantSecondary : {false, true})
            for (const Address& address : snapshot.addresses)
                if (address.index == index && address.Secondary() == wantSecondary)
                    result.push_back(address.address);
    }
    // A link-local address is what an interface has when nothing configured it; any other goes first.
    std::stable_partition(result.begin(), result.end(),
                          [](std::uint32_t address) { return (ntohl(address) & 0xFFFF0000u) != 0xA9FE0000u; });
    if (kernelChoiceUsable) {
        std::erase(result, kernelChoice->preferredSource);
        result.insert(result.begin(), kernelChoice->preferredSource);
    }
    return result;
}

std::vector<std::uint32_t> HostAddresses(int* error) {
    Snapshot snapshot;
    SnapshotReader reader;
    if (!ReadWhole(reader, snapshot, error))
        return {};
    // On the same socket: the kernel's answer then comes from the namespace the tables came from.
    const std::optional<Route> choice = reader.RouteTo(htonl(HostRouteDestination));
    return OrderHostAddresses(snapshot, choice ? &*choice : nullptr);
}

} // namespace wenlo::rtnl
