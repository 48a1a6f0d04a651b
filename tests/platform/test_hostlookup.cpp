// The host's own addresses: rtnl::HostAddresses() and gethostbyname(own name), checked inside private
// network namespaces where the test decides which interfaces, addresses and routes exist.

#include "fixtures/ipv4.h"
#include "fixtures/netns.h"
#include "platform/posix/rtnl.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using wenlo::test::dotted;
using wenlo::test::ip;

namespace {

/// A veth pair named <name>0/<name>1 with fixed interface indexes, both ends up.
std::vector<std::string> vethPair(const std::string& name, int index) {
    // Builds three shell commands: the pair is created with fixed indexes, so vethPair("a", 10)
    // gives a0 at index 10 and a1 at index 11. Both ends are then set up. Callers put addresses
    // only on the <name>0 end, and indexes matter because the expected orders below rank
    // interfaces by index.
    return {"ip link add " + name + "0 index " + std::to_string(index) + " type veth peer name " + name + "1 index " +
                std::to_string(index + 1),
            "ip link set " + name + "0 up", "ip link set " + name + "1 up"};
}

// Takes the left list by value and appends the right one, so chains like vethPair(...) +
// vethPair(...) + {...} yield one command list in writing order, which is the order the setup
// runs.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// The parts of text between separators; with skipEmpty, the empty ones left out.
std::vector<std::string> split(const std::string& text, char separator, bool skipEmpty) {
    // Each part runs from start up to the next separator or the end of the text.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        // find returns npos when no separator is left, and min clamps that to the text's size so
        // the last part ends at the end. Example: "a,,b" gives "a", "b" with skipEmpty and "a",
        // "", "b" without. An empty text gives no parts with skipEmpty and one empty part without.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start || !skipEmpty)
            parts.push_back(text.substr(start, end - start));
        // The loop ends only after the part reaching the text's end has been handled. So "a,"
        // without skipEmpty still yields a trailing empty part: "a", then "".
        if (end == text.size())
            return parts;
        // Skips the separator itself; end is below size here, so start never passes the text's
        // size.
        start = end + 1;
    }
}

// A separator goes before every part but the first, so an empty list gives "" and {"x"} gives "x".
std::string join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? std::string(1, separator) : std::string()) + parts[i];
    return text;
}

/// The entry's addresses, dotted, in its order.
std::vector<std::string> addressesOf(const wenlo::platform::hostent& entry) {
    // h_addr_list ends with a null pointer. Each entry is read as 4 bytes, an IPv4 address as
    // stored, and handed to dotted unchanged.
    std::vector<std::string> addresses;
    for (char** p = entry.h_addr_list; *p; ++p) {
        std::uint32_t address;
        // memcpy rather than a pointer cast, since the entry is a char pointer with no alignment
        // promise for a uint32_t.
        std::memcpy(&address, *p, 4);
        addresses.push_back(dotted(address));
    }
    return addresses;
}

/// "name|address,address,..." of an entry.
std::string nameAndAddresses(const wenlo::platform::hostent& entry) {
    return std::string(entry.h_name) + '|' + join(addressesOf(entry), ',');
}

/// Adds and deletes an address on b0 as fast as the kernel takes it, until stopped.
constexpr const char* kChurn = "while :; do for i in $(seq 500); do echo 'addr add 10.9.9.9/32 dev b0'; "
                               "echo 'addr del 10.9.9.9/32 dev b0'; done | ip -batch -; done";

/// Both answers, as "rtnl-list|gethostbyname-list", each comma-separated.
std::string lookUpBoth() {
    // The kernel's answer comes first, each address as dotted text in the order HostAddresses
    // returns.
    std::vector<std::string> fromKernel;
    for (std::uint32_t address : wenlo::rtnl::HostAddresses())
        fromKernel.push_back(dotted(address));

    char name[256];
    // The name read here is the one resolved next, so both answers describe the same host. A
    // failure returns text with no '|', which callers split into a single part and then reject.
    if (wenlo::platform::gethostname(name, sizeof name) != 0)
        return "gethostname failed";
    const wenlo::platform::hostent* entry = wenlo::platform::gethostbyname(name);
    if (!entry)
        return "gethostbyname gave null";
    // addressesOf reads 4 bytes per entry, so any other family or length is reported instead of
    // being read.
    if (entry->h_addrtype != AF_INET || entry->h_length != 4)
        return "gethostbyname gave a non-IPv4 entry";
    return join(fromKernel, ',') + '|' + join(addressesOf(*entry), ',');
}

} // namespace

TEST(HostLookup, OwnAddresses) {
    // Every row runs its setup and lookup inside a private network namespace, so the macro guards
    // that need before any row runs.
    WENLO_NEED_NETNS();
    // With compat mode off, the kernel sends routes that use a nexthop object without the object's
    // interface. The code under test must then resolve the interface itself.
    const std::vector<std::string> noCompat{"echo 0 > /proc/sys/net/ipv4/nexthop_compat_mode"};
    const struct {
        const char* name;
        std::vector<std::string> setup;
        // Loopback is left down in most rows, so it plays no part unless a row asks for it.
        bool loopbackUp;
        std::vector<std::string> expected;
    } rows[] = {

        {"one veth address",
         (vethPair("a", 10) + std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0"}),
         false,
         {"10.0.1.2"}},
        // The lower-metric default route picks the first interface, whichever index it has.
        {"lower metric on the higher index",
         (vethPair("x", 10) + vethPair("y", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                   "ip route add default via 10.0.1.1 dev x0 metric 200",
                                   "ip route add default via 10.0.2.1 dev y0 metric 100"}),
         false,
         {"10.0.2.2", "10.0.1.2"}},
        {"lower metric on the lower index",
         (vethPair("x", 10) + vethPair("y", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                   "ip route add default via 10.0.1.1 dev x0 metric 100",
                                   "ip route add default via 10.0.2.1 dev y0 metric 200"}),
         false,
         {"10.0.1.2", "10.0.2.2"}},
        {"main table wins over a lower metric elsewhere",
         (vethPair("x", 10) + vethPair("y", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                   "ip route add default via 10.0.2.1 dev y0 metric 500",
                                   "ip route add default via 10.0.1.1 dev x0 metric 1 table 100"}),
         false,
         {"10.0.2.2", "10.0.1.2"}},
        {"other table when main has no default",
         (vethPair("x", 10) + vethPair("y", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                   "ip route add default via 10.0.2.1 dev y0 table 100"}),
         false,
         {"10.0.2.2", "10.0.1.2"}},
        {"down interface skipped",
         (vethPair("a", 10) + vethPair("b", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                   "ip link set b0 down", "ip route add default via 10.0.1.1 dev a0"}),
         false,
         {"10.0.1.2"}},
        // The peer down leaves the interface up but not running.
        {"up but not running skipped",
         (vethPair("a", 10) + vethPair("b", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                   "ip link set b1 down"}),
         false,
         {"10.0.1.2"}},
        {"secondary after primary",
         (vethPair("a", 10) + vethPair("b", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.1.3/24 dev a0",
                                   "ip addr add 10.0.9.9/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                   "ip route add default via 10.0.2.1 dev b0"}),
         false,
         {"10.0.2.2", "10.0.1.2", "10.0.9.9", "10.0.1.3"}},
        // Without a default route a lower index would come first; a link-local address comes last anyway.
        {"link-local after every other address",
         (vethPair("a", 10) + vethPair("b", 20) +
          std::vector<std::string>{"ip addr add 169.254.3.4/16 dev a0", "ip addr add 192.168.1.5/24 dev b0",
                                   "ip addr add 10.0.1.2/24 dev a0"}),
         false,
         {"10.0.1.2", "192.168.1.5", "169.254.3.4"}},
        // A default route through a nexthop object, which the kernel then sends without its interface.
        {"default route through a nexthop object",
         (noCompat + vethPair("x", 10) + vethPair("y", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                   "ip nexthop add id 7 via 10.0.2.1 dev y0", "ip route add default nhid 7"}),
         false,
         {"10.0.2.2", "10.0.1.2"}},
        {"default route through a nexthop group",
         (noCompat + vethPair("x", 10) + vethPair("y", 20) +
          std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                   "ip nexthop add id 7 via 10.0.2.1 dev y0", "ip nexthop add id 8 group 7",
                                   "ip route add default via 10.0.1.1 dev x0 metric 100",
                                   "ip route add default nhid 8 metric 50"}),
         false,
         {"10.0.2.2", "10.0.1.2"}},
        // The kernel's most altnames of the longest length on a1: 496 of 127 characters (the list's
        // attribute is then just under 64 KiB), which makes a1's message larger than 64 KiB.
        {"a link whose message passes 64 KiB",
         (vethPair("a", 10) + vethPair("b", 20) +
          std::vector<std::string>{"n=$(printf 'a%.0s' $(seq 122)); seq -f \"link property add dev a1 altname "
                                   "%05g$n\" 496 | ip -batch -",
                                   "ip addr add 10.0.2.2/24 dev b0", "ip route add default via 10.0.2.1 dev b0"}),
         false,
         {"10.0.2.2"}},
        {"loopback only", std::vector<std::string>{}, true, {}},
        {"no interface up", vethPair("a", 10) + std::vector<std::string>{"ip link set a0 down"}, false, {}},
    };
    // Each row gets its own fresh namespace, so no interface, address or route carries over from
    // one row to the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wenlo::test::NetnsOptions options;
        options.loopbackUp = row.loopbackUp;
        // The setup commands run in order, then lookUpBoth runs in the same namespace; its
        // returned text comes back as result.output.
        const auto result = wenlo::test::runInNetns(row.setup, lookUpBoth, options);
        EXPECT_TRUE(result.ok) << result.error;
        // A failed namespace run has no output worth splitting, so the row stops after reporting
        // the error.
        if (!result.ok)
            continue;
        const std::vector<std::string> parts = split(result.output, '|', false);
        EXPECT_EQ(parts.size(), 2u);
        if (parts.size() != 2)
            continue;
        // Here empty parts are dropped, so an empty kernel list becomes {} and matches rows that
        // expect no addresses.
        EXPECT_EQ(split(parts[0], ',', true), row.expected);
        EXPECT_EQ(split(parts[1], ',', true),
                  row.expected.empty() ? std::vector<std::string>{"127.0.0.1"} : row.expected);
    }
}

namespace {

/// The source address `ip route get` names for the destination the lookup asks about, or "" when the
/// kernel has no route there; then "|", gethostbyname's addresses of the own name, then "|" and ip's
/// whole answer for the messages.
std::string peerAndOwn() {
    // HostRouteDestination is converted with htonl before dotted, the same byte order dotted gets
    // from stored addresses. 2>&1 keeps ip's error text, such as an unreachable network, in the
    // answer.
    const std::string command = "ip -4 route get " + dotted(htonl(wenlo::rtnl::HostRouteDestination)) + " 2>&1";
    std::string answer;
    // If popen fails, the answer stays empty, and so does the source found below.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, pipe))
            answer += chunk;
        pclose(pipe);
    }
    const std::vector<std::string> words = split(answer.substr(0, answer.find('\n')), ' ', true);
    std::string source;
    if (const auto at = std::find(words.begin(), words.end(), "src"); at != words.end() && at + 1 != words.end())
        source = *(at + 1);

    char name[256];
    if (wenlo::platform::gethostname(name, sizeof name) != 0)
        return "gethostname failed";
    const wenlo::platform::hostent* entry = wenlo::platform::gethostbyname(name);
    if (!entry)
        return "gethostbyname gave null";
    // The answer goes last in the three parts, so the test can show ip's whole output. The failure
    // returns above have no '|' and so fail the test's three-part check.
    return source + '|' + join(addressesOf(*entry), ',') + '|' + answer;
}

} // namespace

// The first address is the source the kernel itself picks for the lookup's destination, as `ip route get`
// in the same world names it. Where the kernel has no route, or would send through a link without carrier,
// the answer is the interfaces' own order (the default route's interface first, then by index).
TEST(HostLookup, KernelSourceAddress) {
    // Every row needs its own network namespace, like OwnAddresses.
    WENLO_NEED_NETNS();
    enum class Want {
        Peer,     ///< the kernel's source, as ip route get names it
        NoRoute,  ///< ip route get finds no route; the address given is shown
        DeadLink, ///< the kernel would leave through a link without carrier; the address given is shown
    };
    // Same compat setting as in OwnAddresses, so routes through nexthop objects arrive without
    // their interface.
    const std::vector<std::string> noCompat{"echo 0 > /proc/sys/net/ipv4/nexthop_compat_mode"};
    // The LAN is e0 at index 10 with a metric-100 default. Rows combine it with the tunnel and
    // extra routes or rules.
    const std::vector<std::string> lan =
        vethPair("e", 10) + std::vector<std::string>{
                                "ip addr add 192.168.1.50/24 dev e0",
                                "ip route add default via 192.168.1.1 dev e0 metric 100",
                            };
    // The tunnel end t0 sits at index 20 with an address and no route of its own. Rows that use it
    // add the routes that send traffic through it.
    const std::vector<std::string> tunnel =
        vethPair("t", 20) + std::vector<std::string>{"ip addr add 10.8.0.2/24 dev t0"};
    // 32 veth pairs, the default route through the 20th.
    const std::vector<std::string> thirtyTwo{
        "for i in $(seq 32); do echo \"link add v${i}a index $((100 + 2 * i)) type veth peer name v${i}b index "
        "$((101 + 2 * i))\"; done | ip -batch -",
        "for i in $(seq 32); do echo \"link set v${i}a up\"; echo \"link set v${i}b up\"; "
        "echo \"addr add 10.1.$i.2/24 dev v${i}a\"; done | ip -batch -",
        "ip route add default via 10.1.20.1 dev v20a"};
    // shown is read only by the NoRoute and DeadLink cases; Peer rows compare against ip's own
    // source instead.
    const struct {
        const char* name;
        std::vector<std::string> setup;
        Want want;
        const char* shown;
    } rows[] = {
        {"one adapter", lan, Want::Peer, ""},
        {"three adapters",
         vethPair("a", 10) + vethPair("b", 20) + vethPair("c", 30) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                      "ip addr add 10.0.3.2/24 dev c0", "ip route add default via 10.0.2.1 dev b0"},
         Want::Peer, ""},
        {"32 adapters", thirtyTwo, Want::Peer, ""},
        {"no default route",
         vethPair("a", 10) + vethPair("b", 20) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.2.2/24 dev b0"},
         Want::NoRoute, "10.0.1.2"},
        {"two defaults of different metrics",
         vethPair("x", 10) + vethPair("y", 20) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                      "ip route add default via 10.0.1.1 dev x0 metric 200",
                                      "ip route add default via 10.0.2.1 dev y0 metric 100"},
         Want::Peer, ""},
        // The kernel picks one leg of a multipath route by a hash of the flow; the weights make it, most
        // likely, the second one.
        {"multipath default",
         vethPair("x", 10) + vethPair("y", 20) +
             std::vector<std::string>{
                 "ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                 "ip route add default nexthop via 10.0.1.1 dev x0 weight 1 nexthop via 10.0.2.1 dev y0 weight 255"},
         Want::Peer, ""},
        {"nexthop group object",
         noCompat + vethPair("x", 10) + vethPair("y", 20) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                      "ip nexthop add id 7 via 10.0.1.1 dev x0",
                                      "ip nexthop add id 8 via 10.0.2.1 dev y0", "ip nexthop add id 9 group 7,1/8,255",
                                      "ip route add default nhid 9"},
         Want::Peer, ""},
        {"default only in a policy table that a rule consults",
         vethPair("x", 10) + vethPair("y", 20) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                      "ip route add default via 10.0.2.1 dev y0 table 100",
                                      "ip rule add from all lookup 100 pref 1000"},
         Want::Peer, ""},
        // Without a rule the kernel never looks there: the interfaces' order still puts that route's first.
        {"default only in a table no rule consults",
         vethPair("x", 10) + vethPair("y", 20) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                      "ip route add default via 10.0.2.1 dev y0 table 100"},
         Want::NoRoute, "10.0.2.2"},
        {"link-local only", vethPair("a", 10) + std::vector<std::string>{"ip addr add 169.254.3.4/16 dev a0"},
         Want::NoRoute, "169.254.3.4"},
        {"no adapter up",
         vethPair("a", 10) + std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip link set a0 down"},
         Want::NoRoute, "127.0.0.1"},
        {"default with a preferred source",
         vethPair("v", 10) + std::vector<std::string>{"ip addr add 192.168.50.10/24 dev v0",
                                                      "ip addr add 192.168.50.20/24 dev v0",
                                                      "ip route add default via 192.168.50.1 dev v0 src 192.168.50.20"},
         Want::Peer, ""},
        {"full-tunnel VPN beside the LAN's default",
         lan + tunnel +
             std::vector<std::string>{"ip route add 203.0.113.9 via 192.168.1.1 dev e0",
                                      "ip route add 0.0.0.0/1 via 10.8.0.1 dev t0",
                                      "ip route add 128.0.0.0/1 via 10.8.0.1 dev t0"},
         Want::Peer, ""},
        // The tunnel made first here, on a lower interface index than the LAN's.
        {"WireGuard's rules",
         vethPair("w", 4) + lan +
             std::vector<std::string>{"ip addr add 10.66.0.2/24 dev w0", "ip route add default dev w0 table 51820",
                                      "ip rule add not fwmark 0xca6c table 51820",
                                      "ip rule add table main suppress_prefixlength 0"},
         Want::Peer, ""},
        {"a rule that sends one source elsewhere",
         lan + tunnel +
             std::vector<std::string>{"ip addr add 192.168.1.60/24 dev e0",
                                      "ip route add default via 10.8.0.1 dev t0 table 200",
                                      "ip rule add from 192.168.1.60 table 200"},
         Want::Peer, ""},
        // The kernel keeps using the lower metric's route on a link without carrier (unless
        // ignore_routes_with_linkdown is set); the address shown is the working link's.
        {"default on a link without carrier",
         vethPair("a", 10) + vethPair("b", 20) +
             std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 192.168.1.50/24 dev b0",
                                      "ip route add default via 192.168.1.1 dev b0 metric 100",
                                      "ip route add default via 10.0.1.1 dev a0 metric 200", "ip link set b1 down"},
         Want::DeadLink, "10.0.1.2"},
        // A tun device has no carrier while no program holds it: a VPN client that stopped and left its routes.
        {"full tunnel through a tun device that no program holds",
         lan + std::vector<std::string>{"ip tuntap add dev tun0 mode tun", "ip addr add 10.8.0.2/24 dev tun0",
                                        "ip link set tun0 up", "ip route add 0.0.0.0/1 via 10.8.0.1 dev tun0",
                                        "ip route add 128.0.0.0/1 via 10.8.0.1 dev tun0"},
         Want::DeadLink, "192.168.1.50"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wenlo::test::NetnsOptions options;
        options.loopbackUp = true;
        const auto result = wenlo::test::runInNetns(row.setup, peerAndOwn, options);
        EXPECT_TRUE(result.ok) << result.error;
        if (!result.ok)
            continue;
        // Three parts: ip's source, gethostbyname's list, and ip's whole answer. The ASSERTs here
        // end the whole test at the first bad row, not just the row.
        const std::vector<std::string> parts = split(result.output, '|', false);
        ASSERT_EQ(parts.size(), 3u) << result.output;
        const std::string& peer = parts[0];
        const std::vector<std::string> own = split(parts[1], ',', true);
        ASSERT_FALSE(own.empty());
        // Every failure below then shows what ip route get answered.
        SCOPED_TRACE("ip route get: " + parts[2]);
        switch (row.want) {
        case Want::Peer:
            EXPECT_FALSE(peer.empty());
            EXPECT_EQ(own[0], peer);
            break;
        case Want::NoRoute:
            EXPECT_TRUE(peer.empty());
            EXPECT_NE(parts[2].find("unreachable"), std::string::npos);
            EXPECT_EQ(own[0], row.shown);
            break;
        case Want::DeadLink:
            EXPECT_FALSE(peer.empty());
            EXPECT_NE(peer, row.shown);
            EXPECT_EQ(own[0], row.shown);
            break;
        }
        // Sorting puts equal addresses side by side, so adjacent_find finds any address listed
        // twice. One example is the kernel's pick moved to the front while also kept in its old
        // place.
        std::vector<std::string> sorted = own;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << parts[1];
    }
}

// Orders the kernel could send that the namespaces above cannot produce on demand.
TEST(HostLookup, OrderOfSnapshot) {
    // These rows feed hand-built snapshots straight to OrderHostAddresses, so no namespace is
    // needed.
    struct Row {
        const char* name;
        wenlo::rtnl::Snapshot snapshot;
        std::vector<std::string> expected;
    };
    std::vector<Row> rows;

    // A link needs both flags; one with only IFF_UP counts as up but not running.
    const std::uint32_t upRunning = IFF_UP | IFF_RUNNING;
    auto link = [](int index, std::uint32_t flags) {
        wenlo::rtnl::Link l;
        l.index = index;
        l.flags = flags;
        return l;
    };
    // Every made-up address gets prefix 24. Only the secondary flag varies, which is what ranks
    // addresses within one interface.
    auto address = [](int index, const char* text, bool secondary) {
        wenlo::rtnl::Address a;
        a.index = index;
        a.address = ip(text);
        a.prefixLen = 24;
        a.flags = secondary ? IFA_F_SECONDARY : 0;
        return a;
    };
    // The route's priority field carries the metric; every made-up route is unicast and differs
    // only in interface, metric and table.
    auto route = [](int oif, std::uint32_t metric, std::uint32_t table) {
        wenlo::rtnl::Route r;
        r.oif = oif;
        r.priority = metric;
        r.table = table;
        r.type = RTN_UNICAST;
        return r;
    };

    wenlo::rtnl::Snapshot secondaryFirst;
    secondaryFirst.links = {link(3, upRunning)};
    secondaryFirst.addresses = {address(3, "10.0.0.3", true), address(3, "10.0.0.2", false)};
    rows.push_back({"secondary sent first", secondaryFirst, {"10.0.0.2", "10.0.0.3"}});

    wenlo::rtnl::Snapshot routeOnDown;
    routeOnDown.links = {link(2, upRunning), link(5, IFF_UP), link(7, upRunning)};
    routeOnDown.addresses = {address(2, "10.0.2.1", false), address(5, "10.0.5.1", false),
                             address(7, "10.0.7.1", false)};
    routeOnDown.routes = {route(5, 1, RT_TABLE_MAIN), route(7, 50, RT_TABLE_MAIN), route(2, 0, RT_TABLE_LOCAL)};
    rows.push_back({"best route on a down interface, local table ignored", routeOnDown, {"10.0.7.1", "10.0.2.1"}});

    wenlo::rtnl::Snapshot linkLocalOnRoute;
    linkLocalOnRoute.links = {link(2, upRunning), link(3, upRunning)};
    // Index 3 has two link-local addresses, one primary and one secondary, plus a secondary
    // ordinary address.
    linkLocalOnRoute.addresses = {address(3, "169.254.0.9", false), address(2, "10.0.2.1", false),
                                  address(3, "169.254.0.8", true), address(3, "10.0.3.1", true)};
    linkLocalOnRoute.routes = {route(3, 0, RT_TABLE_MAIN)};
    rows.push_back({"link-local last, even on the default route's interface",
                    linkLocalOnRoute,
                    {"10.0.3.1", "10.0.2.1", "169.254.0.9", "169.254.0.8"}});

    wenlo::rtnl::Snapshot loopback;
    loopback.links = {link(1, upRunning | IFF_LOOPBACK)};
    loopback.addresses = {address(1, "127.0.0.1", false)};
    loopback.routes = {route(1, 0, RT_TABLE_MAIN)};
    // A link flagged IFF_LOOPBACK gives nothing, even with a running state, an address and a
    // main-table route through it.
    rows.push_back({"loopback left out", loopback, {}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> got;
        // OrderHostAddresses is given the snapshot alone, so each row's result depends only on the
        // links, addresses and routes set above.
        for (std::uint32_t address : wenlo::rtnl::OrderHostAddresses(row.snapshot))
            got.push_back(dotted(address));
        EXPECT_EQ(got, row.expected);
    }
}

// Routes naming nexthop objects take the object's interface and gateway; a group gives one route
// per member; what the kernel already resolved, and unknown or blackhole objects, stay as they are.
TEST(HostLookup, NexthopResolution) {
    // Each row starts from one route with the given nexthop id and interface; expected holds every
    // route left after resolution.
    const struct {
        const char* name;
        std::uint32_t nexthopId;
        int oif;
        std::vector<std::string> expected; // "oif gateway" of each resulting route
    } rows[] = {
        {"single", 7u, 0, {"4 10.0.4.1"}},
        {"group", 9u, 0, {"4 10.0.4.1", "5 10.0.5.1"}},
        {"group with a blackhole member and an unknown one", 10u, 0, {"5 10.0.5.1"}},
        {"blackhole", 11u, 0, {"0 0.0.0.0"}},
        {"unknown id", 99u, 0, {"0 0.0.0.0"}},
        {"already resolved by the kernel", 7u, 6, {"6 0.0.0.0"}},
        {"no nexthop object", 0u, 0, {"0 0.0.0.0"}},
    };
    auto hop = [](std::uint32_t id, int out, const char* gateway, std::vector<std::uint32_t> group = {}) {
        wenlo::rtnl::Nexthop n;
        n.id = id;
        n.oif = out;
        // An empty gateway text stands for gateway 0, as for group and blackhole objects.
        n.gateway = *gateway ? ip(gateway) : 0;
        n.group = std::move(group);
        return n;
    };
    // 7 and 8 are plain hops on interfaces 4 and 5. 9 groups them. 10 groups blackhole 11, hop 8
    // and id 42, which matches no object.
    std::vector<wenlo::rtnl::Nexthop> nexthops = {hop(7, 4, "10.0.4.1"), hop(8, 5, "10.0.5.1"), hop(9, 0, "", {7, 8}),
                                                  hop(10, 0, "", {11, 8, 42}), hop(11, 0, "")};
    // Only id 11, the last one built, is a blackhole.
    nexthops.back().blackhole = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wenlo::rtnl::Route route;
        route.type = RTN_UNICAST;
        route.table = RT_TABLE_MAIN;
        route.nexthopId = row.nexthopId;
        // A nonzero oif marks a route the kernel has already resolved. The "already resolved" row
        // keeps oif 6 and gateway 0 despite naming id 7.
        route.oif = row.oif;
        std::vector<wenlo::rtnl::Route> routes{route};
        wenlo::rtnl::ResolveNexthops(routes, nexthops);
        std::vector<std::string> got;
        for (const auto& r : routes)
            got.push_back(std::to_string(r.oif) + " " + dotted(r.gateway));
        EXPECT_EQ(got, row.expected);
    }
}

// An empty name is the local host, also when the host's own name is empty.
TEST(HostLookup, EmptyHostName) {
    // Each row needs a network namespace; the callback also makes its own hostname namespace.
    WENLO_NEED_NETNS();
    const struct {
        const char* name;
        std::string hostName;
    } rows[] = {
        {"host with a name", "box"},
        {"host name empty", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& name = row.hostName;
        const auto result = wenlo::test::runInNetns(
            vethPair("a", 10) + std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0"}, [&]() -> std::string {
                // The new UTS namespace gives this process its own host name, so sethostname,
                // including the zero-length name of the second row, leaves the machine's name
                // alone.
                if (unshare(CLONE_NEWUTS) != 0 || sethostname(name.data(), name.size()) != 0)
                    return "cannot set the host name";
                // The empty name is looked up directly, not the name gethostname would give.
                const wenlo::platform::hostent* entry = wenlo::platform::gethostbyname("");
                if (!entry)
                    return "gethostbyname(\"\") gave null";
                return nameAndAddresses(*entry);
            });
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.output, row.hostName + "|10.0.1.2");
    }
}

// The host's name changed between the check's reading and its lookup: the name read is still the own
// one, answered from the interfaces under that name, and never handed to the resolver.
TEST(HostLookup, NameChangedAfterReading) {
    // Needs a network namespace; the callback also makes its own hostname namespace.
    WENLO_NEED_NETNS();
    const auto result = wenlo::test::runInNetns(
        vethPair("a", 10) + std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0"}, []() -> std::string {
            const std::string before = "alpha-host", after = "beta-host";
            if (unshare(CLONE_NEWUTS) != 0 || sethostname(before.data(), before.size()) != 0)
                return "cannot set the host name";
            char name[128];
            // The name is read while it is still "alpha-host"; this copy is what gets looked up.
            if (wenlo::platform::gethostname(name, sizeof name) != 0)
                return "gethostname failed";
            // Renamed after the read and before the lookup, so the lookup's own name differs from
            // the one passed in.
            if (sethostname(after.data(), after.size()) != 0)
                return "cannot change the host name";
            // Looks up the name read earlier, now no longer the host's current name.
            const wenlo::platform::hostent* entry = wenlo::platform::gethostbyname(name);
            if (!entry)
                return std::string("gethostbyname(\"") + name + "\") gave null";
            return nameAndAddresses(*entry);
        });
    ASSERT_TRUE(result.ok) << result.error;
    // The old name is still answered with the interface's address, under that name.
    EXPECT_EQ(result.output, "alpha-host|10.0.1.2");
}

// Addresses changing on one interface while another holds 2,000: the kernel marks many dumps as
// interrupted. The answer must still hold every address of the quiet interface, never none and never
// loopback in their place.
TEST(HostLookup, ChurnElsewhere) {
    // Needs a network namespace; the churn and the 2,000 addresses stay inside it.
    WENLO_NEED_NETNS();
    const std::vector<std::string> setup =
        vethPair("a", 10) + vethPair("b", 20) +
        std::vector<std::string>{"for i in $(seq 0 1999); do echo \"addr add 10.20.$((i / 250)).$((i % 250 + 1))/32 "
                                 "dev a0\"; done | ip -batch -",
                                 "ip addr add 10.0.2.2/24 dev b0"};
    wenlo::test::NetnsOptions options;
    // Building 2,000 addresses and making up to 20 lookups under churn runs long, so the namespace
    // run gets two minutes.
    options.timeoutMs = 120000;
    const auto result = wenlo::test::runInNetns(
        setup,
        [] {
            // The churn starts only after setup, so every one of a0's addresses already exists
            // before the first lookup.
            const int churn = wenlo::test::startBackground(kChurn);
            std::vector<std::string> bad;
            // Up to 20 lookups; collection stops once three problems are recorded, which keeps the
            // output short.
            for (int call = 0; call < 20 && bad.size() < 3; ++call) {
                // Both the kernel's list and the resolver's are checked the same way. An error
                // string yields one part with no 10.20. address, so it is recorded as bad.
                for (const std::string& answer : split(lookUpBoth(), '|', false)) {
                    const std::vector<std::string> addresses = split(answer, ',', true);
                    int quiet = 0;
                    for (const std::string& a : addresses)
                        quiet += a.starts_with("10.20.") ? 1 : 0;
                    const std::string first = addresses.empty() ? "" : addresses[0];
                    if (quiet != 2000 || first != "10.20.0.1")
                        bad.push_back("call " + std::to_string(call) + ": " + std::to_string(addresses.size()) +
                                      " addresses, first " + first);
                }
            }
            // The churn stops before the result goes back, so it does not outlive the lookup.
            wenlo::test::stopBackground(churn);
            return join(bad, '\n');
        },
        options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.output.empty()) << result.output;
}

// A kernel message cut short or with a lying attribute length must not be read past its end.
TEST(HostLookup, MalformedAddressMessage) {
    // The message is 32 bytes when whole: 24 for nlmsghdr plus ifaddrmsg, and 8 for the
    // attribute's 4-byte header and 4-byte value.
    const struct {
        const char* name;
        int cut;
        int attributeLength;
        bool parsed;
        const char* address;
    } rows[] = {
        {"whole", 0, 8, true, "10.1.2.3"},
        {"attribute longer than the message", 0, 64, false, ""},
        {"attribute length below its header", 0, 2, false, ""},
        {"value cut off", 2, 8, false, ""},
        {"header cut off", 14, 8, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Example: cut 2 leaves 30 bytes, so the attribute claims 8 bytes where 6 remain. Cut 14
        // leaves 18 bytes, short of the 24 that the headers need.
        const int cut = row.cut, attributeLength = row.attributeLength;

        // nlmsghdr + ifaddrmsg + one IFA_LOCAL attribute, as the kernel lays it out.
        std::vector<std::byte> message(NLMSG_LENGTH(sizeof(ifaddrmsg)) + RTA_LENGTH(4));
        nlmsghdr nlh{};
        nlh.nlmsg_type = RTM_NEWADDR;
        ifaddrmsg ifa{};
        ifa.ifa_family = AF_INET;
        ifa.ifa_prefixlen = 24;
        ifa.ifa_index = 4;
        rtattr attr{};
        attr.rta_type = IFA_LOCAL;
        // The attribute length comes from the row unchanged. 64 claims more than the 8 bytes
        // present; 2 is below the 4-byte attribute header.
        attr.rta_len = static_cast<unsigned short>(attributeLength);
        const std::uint32_t value = ip("10.1.2.3");
        // All parts are written into the full-size buffer before the cut, so the copies stay in
        // bounds even when cut 14 reaches into ifaddrmsg.
        std::memcpy(message.data() + NLMSG_HDRLEN, &ifa, sizeof ifa);
        std::memcpy(message.data() + NLMSG_LENGTH(sizeof ifa), &attr, sizeof attr);
        std::memcpy(message.data() + NLMSG_LENGTH(sizeof ifa) + RTA_LENGTH(0), &value, sizeof value);
        // Dropping the last bytes loses first the value, then the attribute, then part of
        // ifaddrmsg.
        message.resize(message.size() - static_cast<std::size_t>(cut));
        // The header's length matches the cut size, so the only bytes present are the ones the
        // parser is told about.
        nlh.nlmsg_len = static_cast<std::uint32_t>(message.size());
        // The header goes in last because its length depends on the cut; even 18 bytes still hold
        // all 16 bytes of nlmsghdr.
        std::memcpy(message.data(), &nlh, sizeof nlh);

        const auto result = wenlo::rtnl::ParseAddress(message);
        // Only the whole message parses; each other row must yield no value rather than a partly
        // read address.
        EXPECT_EQ(result.has_value(), row.parsed);
        if (result) {
            EXPECT_EQ(dotted(result->address), row.address);
            EXPECT_EQ(result->index, 4);
            EXPECT_EQ(int(result->prefixLen), 24);
        }
    }
}

// The fields of a link message the adapter list uses, nested attribute included.
TEST(HostLookup, LinkMessage) {
    // Starts as header plus ifinfomsg only; the put calls append the attributes after them.
    std::vector<std::byte> message(NLMSG_LENGTH(sizeof(ifinfomsg)));
    auto put = [](std::vector<std::byte>& out, unsigned short type, const void* data, std::size_t size) {
        rtattr attr{};
        attr.rta_type = type;
        // rta_len counts the 4-byte header and the unpadded data, while the buffer grows by the
        // 4-byte-aligned RTA_SPACE. Example: "eth0" with its NUL is 5 bytes, giving rta_len 9 and
        // 12 bytes of room.
        attr.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
        const std::size_t at = out.size();
        out.resize(at + RTA_SPACE(size));
        std::memcpy(out.data() + at, &attr, sizeof attr);
        std::memcpy(out.data() + at + RTA_LENGTH(0), data, size);
    };
    // The name is passed with its terminating NUL, 5 bytes for "eth0".
    put(message, IFLA_IFNAME, "eth0", 5);
    const unsigned char hardware[] = {2, 0, 0, 0, 0, 1};
    put(message, IFLA_ADDRESS, hardware, sizeof hardware);
    // 13 bytes, the 12 characters plus NUL: rta_len 17, padded to 20.
    put(message, IFLA_PARENT_DEV_NAME, "0000:00:03.0", 13);
    std::vector<std::byte> info;
    put(info, IFLA_INFO_KIND, "vlan", 5);
    // info is a standalone attribute list, one 12-byte IFLA_INFO_KIND, and it becomes the payload
    // of IFLA_LINKINFO. That makes the kind a nested attribute for the parser to find.
    put(message, IFLA_LINKINFO, info.data(), info.size());
    nlmsghdr nlh{};
    nlh.nlmsg_type = RTM_NEWLINK;
    // Set only after every attribute is appended, so the length covers all of them.
    nlh.nlmsg_len = static_cast<std::uint32_t>(message.size());
    ifinfomsg ifi{};
    ifi.ifi_index = 7;
    ifi.ifi_type = 1; // ARPHRD_ETHER
    // The header and ifinfomsg are copied in after the vector reached its final size, at offsets 0
    // and NLMSG_HDRLEN.
    std::memcpy(message.data(), &nlh, sizeof nlh);
    std::memcpy(message.data() + NLMSG_HDRLEN, &ifi, sizeof ifi);

    const auto link = wenlo::rtnl::ParseLink(message);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->index, 7);
    EXPECT_EQ(link->name, "eth0");
    // The hardware bytes must come back as the six given, none lost to the attribute's padding.
    EXPECT_EQ(link->hardware, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(link->parentDevice, "0000:00:03.0");
    // The kind comes from inside IFLA_LINKINFO, so this checks the nested read.
    EXPECT_EQ(link->kind, "vlan");
}
