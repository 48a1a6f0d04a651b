// The readers of the DHCP clients' lease files, Samba's configuration and udev's database, and the
// Description text, on small hand-made inputs of the kinds found on real systems.

#include "fixtures/ipv4.h"
#include "fixtures/must_run.h"
#include "iphlpapi/adapters.h"
#include "iphlpapi/nmbus.h"
#include "iphlpapi/dhclient.h"
#include "iphlpapi/sources.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <linux/if_arp.h>
#include <linux/if_addr.h>
#include <sys/utsname.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

using namespace wenlo::iphlpapi;
using namespace std::string_view_literals;
using wenlo::test::dotted;
using wenlo::test::ip;

namespace {

std::vector<std::string> dottedList(const std::vector<std::uint32_t>& addresses) {
    std::vector<std::string> list;
    for (std::uint32_t a : addresses)
        list.push_back(dotted(a));
    return list;
}

/// A folder of its own below the system's temporary folder, removed with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string name = (std::filesystem::temp_directory_path() / "wenlo-sources-XXXXXX").string();
        if (mkdtemp(name.data()))
            path = name;
        EXPECT_FALSE(path.empty()) << "no temporary folder";
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

/// True when text is well-formed UTF-8 (no sequence cut short, too long, or of a surrogate).
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

/// Every source folder of SourcePaths inside root, none of them made yet.
SourcePaths pathsUnder(const std::filesystem::path& root) {
    SourcePaths paths;
    paths.sysClassNet = root / "sys-class-net";
    paths.udevData = root / "udev";
    paths.networkdLeases = root / "networkd";
    paths.dhclientDir = root / "dhcp";
    paths.dhclientAltDir = root / "dhclient";
    paths.dhcpcdDir = root / "dhcpcd";
    paths.networkManagerDir = root / "nm";
    paths.sambaConfig = root / "smb.conf";
    return paths;
}

wenlo::rtnl::Link link(int index, const char* name, std::uint16_t type, const char* kind = "",
                       const char* parentDevice = "") {
    wenlo::rtnl::Link l;
    l.index = index;
    l.name = name;
    l.type = type;
    l.kind = kind;
    l.parentDevice = parentDevice;
    if (type == ARPHRD_LOOPBACK)
        l.flags = IFF_LOOPBACK;
    return l;
}

wenlo::rtnl::Address address(int index, const char* text, std::uint32_t flags = IFA_F_PERMANENT) {
    wenlo::rtnl::Address a;
    a.index = index;
    a.address = ip(text);
    a.prefixLen = 24;
    a.flags = flags;
    return a;
}

struct DhclientRow {
    const char* name;
    std::string_view text;
    const char* interface;
    bool anyInterface;
    const char* server; // empty: no lease expected
    std::int64_t seconds;
    std::int64_t expires;
    std::vector<std::string> wins;
};

const DhclientRow kDhclientRows[] = {
    {"weekday date form",
     "lease {\n interface \"eth0\";\n fixed-address 10.0.0.5;\n"
     " option dhcp-server-identifier 10.0.0.1;\n option dhcp-lease-time 86400;\n"
     " option netbios-name-servers 10.0.0.7,10.0.0.8;\n"
     " expire 3 2025/02/19 07:08:09;\n}\n",
     "eth0",
     false,
     "10.0.0.1",
     86400,
     1739948889, // 2025-02-19 07:08:09 UTC
     {"10.0.0.7", "10.0.0.8"}},
    {"epoch form with comment",
     "lease { interface \"wlan0\"; option dhcp-server-identifier 192.168.1.1;\n"
     "  expire epoch 1739948889; # Wed Feb 19 07:08:09 2025\n}",
     "wlan0",
     false,
     "192.168.1.1",
     -1,
     1739948889,
     {}},
    {"a date field too long for a number is no date (it must not wrap into one)",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1;\n"
     "  expire 3 4294969321/02/19 07:08:09;\n}",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     -1,
     {}},
    {"statements the report does not use, with quoted punctuation, between those it does",
     "lease { interface \"eth0\"; option domain-name \"a;b}\"; renew 2 2025/02/18 07:08:09;\n"
     "  option dhcp-server-identifier 10.0.0.1; rebind 2 2025/02/19 01:00:00; option dhcp-lease-time 600; }",
     "eth0",
     false,
     "10.0.0.1",
     600,
     -1,
     {}},
    {"another interface's block is skipped",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; }\n"
     "lease { interface \"eth1\"; option dhcp-server-identifier 10.9.9.9; }\n",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     -1,
     {}},
    {"block without interface in a shared file",
     "lease { option dhcp-server-identifier 10.0.0.1; }",
     "eth0",
     false,
     "",
     -1,
     -1,
     {}},
    {"block without interface in the interface's file",
     "lease { option dhcp-server-identifier 10.0.0.1; }",
     "eth0",
     true,
     "10.0.0.1",
     -1,
     -1,
     {}},
    {"malformed values are dropped, the rest kept",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.300;\n"
     " option dhcp-lease-time -5; option dhcp-lease-time x;\n expire 3 2025/13/19 07:08:09;\n"
     " option netbios-name-servers 10.0.0.7, bogus, 10.0.0.9; }",
     "eth0",
     false,
     "0.0.0.0",
     -1,
     -1,
     {"10.0.0.7", "10.0.0.9"}},
    {"block cut off at the end: the complete one before counts",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; }\n"
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2;",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     -1,
     {}},
    {"nested braces and top-level statements",
     "default-duid \"\\000\\001\";\nlease { interface \"eth0\"; option unknown-245 { a; b; };\n"
     " option dhcp-server-identifier 10.0.0.1; }\n",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     -1,
     {}},
    // A write cut short, then later leases appended: the newest complete block counts.
    {"block cut off in the middle: later blocks still count",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; expire epoch 1000000000;\n"
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2; option dhcp-lease-time 60;\n"
     "  expire epoch 1739948889; }\n",
     "eth0",
     false,
     "10.0.0.2",
     60,
     1739948889,
     {}},
    {"block cut off inside a statement",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2; }\n"
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.3; expire 3 2025/0\n"
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.4; }\n"
     "lease { interface \"eth0\"; option dhcp-server-",
     "eth0",
     false,
     "10.0.0.4",
     -1,
     -1,
     {}},
    // The rest of a cut-off write's blocks filled with NUL bytes, the next lease written right after them.
    {"block cut off, NUL bytes up to the next block",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; option dhcp-lea\0\0\0\0\0\0"
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2; option dhcp-lease-time 60; }\n"sv,
     "eth0",
     false,
     "10.0.0.2",
     60,
     -1,
     {}},
    // Quoted text comes from the DHCP server and is never syntax.
    {"quoted braces are values",
     "lease { interface \"eth0\"; option domain-name \"}\"; option dhcp-server-identifier 10.0.0.1; }\n"
     "lease { interface \"eth0\"; option domain-name \"{\"; option dhcp-server-identifier 10.0.0.2;\n"
     "  expire epoch 1739948889; }\n",
     "eth0",
     false,
     "10.0.0.2",
     -1,
     1739948889,
     {}},
    {"quoted keywords and semicolons are values",
     "lease { interface \"eth0\"; option domain-name \"lease {\"; option dhcp-server-identifier 10.0.0.1;"
     " option host-name \";\"; expire epoch 1739948889; }\n",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     1739948889,
     {}},
    {"out-of-range epoch and lease time",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1;\n"
     " option dhcp-lease-time 9223372036854775807; expire epoch -9223372036854775808; }\n"
     "lease { interface \"eth1\"; option dhcp-server-identifier 10.0.0.1;\n"
     " option dhcp-lease-time 4294967296; expire epoch 253402300800; }\n",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     -1,
     {}},
    {"date form past the year 9999",
     "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; expire 5 9999/12/31 23:59:60; }\n",
     "eth0",
     false,
     "10.0.0.1",
     -1,
     -1,
     {}},
    {"largest values in range",
     "lease { interface \"eth1\"; option dhcp-server-identifier 10.0.0.1;\n"
     " option dhcp-lease-time 4294967295; expire epoch 253402300799; }\n",
     "eth1",
     false,
     "10.0.0.1",
     4294967295,
     253402300799,
     {}},
    // A quote the server sent inside a value is written escaped; the value goes on after it.
    {"escaped quote inside a quoted value",
     "lease { interface \"eth0\"; option domain-name \"ex\\\"ample\"; option dhcp-server-identifier 10.0.0.1;"
     " option dhcp-lease-time 600; }\n",
     "eth0",
     false,
     "10.0.0.1",
     600,
     -1,
     {}},
    {"empty", "", "eth0", true, "", -1, -1, {}},
};

} // namespace

TEST(IphlpapiSources, DhclientLeases) {
    for (const DhclientRow& row : kDhclientRows) {
        SCOPED_TRACE(row.name);
        const auto lease = ParseDhclientLeases(row.text, row.interface, row.anyInterface);
        EXPECT_EQ(lease.has_value(), *row.server != '\0');
        if (!lease)
            continue;
        EXPECT_EQ(dotted(lease->server), row.server);
        EXPECT_EQ(lease->seconds.value_or(-1), row.seconds);
        EXPECT_EQ(lease->expires.value_or(-1), row.expires);
        EXPECT_EQ(dottedList(lease->wins), row.wins);
    }
}

// The start of a lease is its end less its length, only with both in range and without overflow.
TEST(IphlpapiSources, LeaseArithmetic) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min(),
                           kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::int64_t expires;  // -1: not given
        std::int64_t seconds;  // -1: not given
        std::int64_t obtained; // -1: none
    } rows[] = {
        {"ordinary", 1739948889, 3600, 1739945289},
        {"longest lease", 5000000000, 4294967295, 705032705},
        {"start at the epoch", 3600, 3600, 0},
        // A start well before the epoch: one second before it would be -1, the same as "none".
        {"start before the epoch", 3600, 3700, -1},
        {"smallest epoch, largest lease", kMin, kMax, -1},
        {"largest epoch, smallest lease", kMax, kMin, -1},
        {"negative lease", 1739948889, -5, -1},
        {"epoch past the year 9999", 253402300800, 0, -1},
        {"no lease time", 1739948889, -1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Lease lease;
        if (row.expires != -1)
            lease.expires = row.expires;
        if (row.seconds != -1)
            lease.seconds = row.seconds;
        EXPECT_EQ(LeaseObtained(lease).value_or(-1), row.obtained);
    }
}

// The start of a lease taken from an address's age: the same kernel stamp gives the same second from
// readings of the clocks whose seconds and hundredths turn over at different moments, and follows the wall
// clock when it is set.
TEST(IphlpapiSources, LeaseStartFromAgeIsSteady) {
    constexpr std::int64_t Ms = 1'000'000, Boot = 990'005 * Ms; // the stamps' 0 on the wall clock
    constexpr std::uint32_t Stamp = 500;                        // 5 s after boot: 995.005 s on the wall clock
    std::atomic<std::int64_t> anchor{0};
    const struct {
        const char* name;
        std::int64_t sinceBoot; // the stamps' clock at the reading
        std::int64_t skew;      // how much later the wall clock was read
        std::int64_t second;
    } rows[] = {
        {"wall clock just past a second", 10'999 * Ms, 0, 995},
        {"wall clock just before a second", 10'990 * Ms, 0, 995},
        {"read a little apart", 11'005 * Ms, 3 * Ms / 1000, 995},
        {"much later", 86'400'000 * Ms, 9 * Ms, 995},
        {"wall clock set an hour forward", 86'401'000 * Ms, 3'600'000 * Ms, 995 + 3600},
        {"wall clock set an hour back", 86'402'000 * Ms, -3'600'000 * Ms, 995 - 3600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Clocks clocks = Clocks::FromReading(Boot + row.sinceBoot + row.skew, row.sinceBoot, anchor);
        EXPECT_EQ(clocks.WallClockOf(Stamp), row.second);
    }
}

// A time namespace's offsets as the kernel lists them: the monotonic clock's is the one that counts.
TEST(IphlpapiSources, MonotonicOffsetOfTimeNamespace) {
    const struct {
        const char* name;
        std::string_view text;
        std::int64_t hundredths;
    } rows[] = {
        {"first namespace", "monotonic           0         0\nboottime            0         0\n", 0},
        {"ahead", "monotonic     1000000 250000000\nboottime      7 0\n", 100000025},
        {"behind (whole seconds down, nanoseconds up)", "boottime 0 0\nmonotonic -5 500000000\n", -450},
        {"clocks by number, as the first kernels wrote them", "1 12 0\n7 3 0\n", 1200},
        {"boot-time clock only", "boottime 5 0\n", 0},
        {"nanoseconds out of range", "monotonic 5 1000000000\n", 0},
        {"not a number", "monotonic 5x 0\n", 0},
        {"empty", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MonotonicOffset(row.text), row.hundredths);
    }
}

// The same bounds in every reader: NetworkManager's options and the networkd form.
TEST(IphlpapiSources, LeaseValuesOutOfRange) {
    const auto manager = LeaseFromNetworkManagerOptions({{"dhcp_server_identifier", "192.168.1.1"},
                                                         {"dhcp_lease_time", "9223372036854775807"},
                                                         {"expiry", "-9223372036854775808"}});
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->seconds);
    EXPECT_FALSE(manager->expires);
    const auto networkd = ParseNetworkdLease("ADDRESS=10.0.0.5\nLIFETIME=4294967296\n");
    ASSERT_TRUE(networkd);
    EXPECT_FALSE(networkd->seconds);
    EXPECT_EQ(ParseNetworkdLease("ADDRESS=10.0.0.5\nLIFETIME=4294967295\n")->seconds.value_or(-1), 4294967295);
}

// A lease of an address the interface no longer has is stale, even when it is the last one.
TEST(IphlpapiSources, DhclientStaleLeaseSkipped) {
    const std::string text = "lease { interface \"eth0\"; fixed-address 10.0.0.5; option dhcp-server-identifier "
                             "10.0.0.1; }\nlease { interface \"eth0\"; fixed-address 10.7.0.5; "
                             "option dhcp-server-identifier 10.7.0.1; }\n";
    const auto lease = ParseDhclientLeases(text, "eth0", false, {*ParseIpv4("10.0.0.5")});
    ASSERT_TRUE(lease);
    EXPECT_EQ(dotted(lease->server), "10.0.0.1");
    EXPECT_FALSE(ParseDhclientLeases(text, "eth0", false, {*ParseIpv4("10.9.0.5")}));
}

TEST(IphlpapiSources, OtherLeaseForms) {
    const auto networkd = ParseNetworkdLease("# This is private data. Do not parse.\nADDRESS=10.0.0.5\n"
                                             "SERVER_ADDRESS=10.0.0.1\nLIFETIME=oops\nbroken line\n");
    ASSERT_TRUE(networkd);
    EXPECT_EQ(dotted(networkd->server), "10.0.0.1");
    EXPECT_EQ(dotted(networkd->address), "10.0.0.5");
    EXPECT_FALSE(networkd->seconds);
    EXPECT_FALSE(ParseNetworkdLease("junk\n=\n"));

    const auto manager = LeaseFromNetworkManagerOptions({{"dhcp_server_identifier", "192.168.1.1"},
                                                         {"dhcp_lease_time", "3600"},
                                                         {"expiry", "1739948889"},
                                                         {"netbios_name_servers", "192.168.1.2 192.168.1.3"}});
    ASSERT_TRUE(manager);
    EXPECT_EQ(dotted(manager->server), "192.168.1.1");
    EXPECT_EQ(manager->seconds.value_or(-1), 3600);
    EXPECT_EQ(manager->expires.value_or(-1), 1739948889);
    EXPECT_EQ(dottedList(manager->wins), (std::vector<std::string>{"192.168.1.2", "192.168.1.3"}));
    EXPECT_FALSE(LeaseFromNetworkManagerOptions({{"dhcp_lease_time", "3600"}}));
}

// One LeaseFiles answers for every interface of a call from a single listing of each folder and a
// single read of dhclient.leases; each interface still gets its own lease, from the first source
// in order that has one for its address.
TEST(IphlpapiSources, LeaseFilesInOrder) {
    const TempDir dir;
    const std::filesystem::path root = dir.path;
    const SourcePaths paths = pathsUnder(root);
    auto block = [](const char* interface, const char* address, const char* server) {
        std::string text = "lease {\n";
        if (*interface)
            text += std::string("  interface \"") + interface + "\";\n";
        return text + "  fixed-address " + address + ";\n  option dhcp-server-identifier " + server + ";\n}\n";
    };
    writeFile(root / "networkd/2", "ADDRESS=10.0.2.5\nSERVER_ADDRESS=10.0.2.1\n");
    writeFile(root / "networkd/3", "ADDRESS=10.9.9.9\nSERVER_ADDRESS=10.0.3.99\n"); // another address: stale
    writeFile(root / "dhcp/dhclient.eth3.leases", block("", "10.0.3.5", "10.0.3.1"));
    writeFile(root / "dhcp/dhclient.leases",
              block("eth4", "10.0.4.5", "10.0.4.1") + block("eth5", "10.0.5.5", "10.0.5.1") +
                  block("eth4", "10.0.4.5", "10.0.4.2") + block("", "10.0.6.5", "10.0.6.66"));
    // NetworkManager's files: <client>-<connection id>-<interface>.lease.
    const std::filesystem::path older = root / "nm/dhclient-0b1f6a8e-3c1d-4f7a-9e2b-5d6c7a8b9c01-eth6.lease";
    const std::filesystem::path newer = root / "nm/dhclient-6f0c1b2a3d4e5f60718293a4b5c6d7e8f9a0b1c2-eth6.lease";
    writeFile(older, block("", "10.0.6.5", "10.0.6.1"));
    writeFile(newer, block("", "10.0.6.5", "10.0.6.2")); // the id of an old configuration: 40 digits
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(older, now - std::chrono::hours(2));
    std::filesystem::last_write_time(newer, now - std::chrono::hours(1));
    writeFile(root / "nm/dhclient-2c7d1e4f-8a9b-4c3d-a1e2-f3a4b5c6d7e8-xeth7.lease",
              block("", "10.0.7.5", "10.0.7.66")); // xeth7's, not eth7's
    writeFile(root / "nm/internal-9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d-eth7.lease",
              "ADDRESS=10.0.7.5\nSERVER_ADDRESS=10.0.7.1\n");
    // x-w0's lease ends in "-w0.lease" too, and a name that is no connection id is nobody's.
    writeFile(root / "nm/internal-4e5f6a7b-8c9d-4e0f-a1b2-c3d4e5f6a7b8-x-w0.lease",
              "ADDRESS=10.0.9.5\nSERVER_ADDRESS=10.0.9.66\n");
    writeFile(root / "nm/internal-backup-w1.lease", "ADDRESS=10.0.9.6\nSERVER_ADDRESS=10.0.9.67\n");

    struct Case {
        int index;
        const char* name;
        std::vector<std::uint32_t> addresses;
        const char* server; // empty: no lease
    };
    const Case cases[] = {
        {2, "eth2", {ip("10.0.2.5")}, "10.0.2.1"}, // networkd
        {3, "eth3", {ip("10.0.3.5")}, "10.0.3.1"}, // dhclient's file of the interface
        {4, "eth4", {ip("10.0.4.5")}, "10.0.4.2"}, // the last block of the shared file
        {5, "eth5", {ip("10.0.5.5")}, "10.0.5.1"},
        {6, "eth6", {ip("10.0.6.5")}, "10.0.6.2"}, // NetworkManager's dhclient, newest file
        {7, "eth7", {ip("10.0.7.5")}, "10.0.7.1"}, // NetworkManager's own client
        {8, "eth8", {ip("10.0.8.5")}, ""},         // nowhere
        {9, "w0", {ip("10.0.9.5")}, ""},           // x-w0's file is not w0's
        {10, "x-w0", {ip("10.0.9.5")}, "10.0.9.66"},
        {11, "w1", {ip("10.0.9.6")}, ""},
        {2, "eth2", {}, ""},               // no address, no lease
        {4, "eth4", {ip("10.0.4.6")}, ""}, // the shared file's leases are of another address
    };
    LeaseFiles files(paths, 0);
    for (const Case& c : cases) {
        const auto lease = files.Find(c.index, c.name, c.addresses);
        EXPECT_EQ(lease.has_value(), *c.server != '\0') << c.name;
        if (lease) {
            EXPECT_EQ(dotted(lease->server), c.server) << c.name;
        }
    }
}

/// dhcpcd's lease file: a DHCPACK as the server sent it, with the options given as code and bytes.
std::string dhcpAck(const char* address, const std::vector<std::pair<int, std::string>>& options) {
    std::string message(240, '\0');
    message[0] = 2; // a reply
    const std::uint32_t offered = ip(address);
    std::memcpy(&message[16], &offered, 4);
    message.replace(236, 4, "\x63\x82\x53\x63");
    for (const auto& [code, value] : options)
        message += std::string(1, char(code)) + char(value.size()) + value;
    return message + '\xff';
}

std::string bytesOf(std::initializer_list<const char*> addresses) {
    std::string bytes;
    for (const char* a : addresses) {
        const std::uint32_t value = ip(a);
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    return bytes;
}

// The lease in force for each adapter, from every client's store at once: a lease whose end has come
// (a dhclient release writes its time as the end) is not in force, and of those left the one obtained
// last wins, whatever the order of the sources. dhcpcd's reply and Fedora's dhclient folder are read.
// Stores that tell no time of the lease were written when it was bound: their time is when it began.
TEST(IphlpapiSources, LeaseInForceFromEveryStore) {
    const TempDir dir;
    const std::filesystem::path root = dir.path;
    const Clocks clocks = Clocks::Now();
    const std::int64_t now = clocks.realtime;
    auto dated = [&](const std::filesystem::path& path, const std::string& text, std::int64_t secondsAgo) {
        writeFile(path, text);
        const auto mtime = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo);
        std::filesystem::last_write_time(path, mtime);
    };
    // A dhclient block for an address, obtained some seconds ago, with a lease of an hour; released
    // blocks end (and renew and rebind) when they were released.
    auto block = [&](const char* interface, const char* address, const char* server, std::int64_t ago,
                     std::int64_t endsAgo = 0) {
        const std::int64_t expires = endsAgo ? now - endsAgo : now - ago + 3600;
        return std::string("lease {\n") + (*interface ? std::string("  interface \"") + interface + "\";\n" : "") +
               "  fixed-address " + address + ";\n  option dhcp-lease-time 3600;\n  option dhcp-server-identifier " +
               server + ";\n  option netbios-name-servers 10.0.0.7, 10.0.0.8;\n  expire epoch " +
               std::to_string(expires) + ";\n}\n";
    };
    const std::string nm = "nm/internal-9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d-";
    // e1: released after a renewal; the address set statically since (as ifupdown does).
    writeFile(root / "dhcp/dhclient.e1.leases", block("", "10.0.1.5", "10.0.1.1", 900) +
                                                    block("", "10.0.1.5", "10.0.1.1", 300) +
                                                    block("", "10.0.1.5", "10.0.1.1", 0, 60));
    // e2: released by dhclient, then taken over by NetworkManager, whose file holds the address alone.
    writeFile(root / "dhcp/dhclient.leases",
              block("e2", "10.0.2.5", "10.0.2.1", 600, 434) + block("e3", "10.0.3.5", "10.0.3.1", 1000));
    dated(root / (nm + "e2.lease"), "# created by NetworkManager\nADDRESS=10.0.2.5\n", 430);
    // e3: dhclient's lease still runs, but dhcpcd's was obtained after it.
    dated(root / "dhcpcd/e3.lease",
          dhcpAck("10.0.3.5", {{53, "\x05"},
                               {54, bytesOf({"10.0.3.9"})},
                               {51, std::string("\0\0\x0e\x10", 4)},
                               {44, bytesOf({"10.0.3.20", "10.0.3.21"})}}),
          5);
    // e4: networkd's lease is the older one here, though its source comes first.
    dated(root / "networkd/4", "ADDRESS=10.0.4.5\nSERVER_ADDRESS=10.0.4.9\nLIFETIME=3600\n", 1000);
    writeFile(root / "dhcp/dhclient.e4.leases", block("", "10.0.4.5", "10.0.4.1", 20));
    // e5, e6: Fedora's folder, the file of the interface and the shared one.
    writeFile(root / "dhclient/dhclient-e5.leases", block("", "10.0.5.5", "10.0.5.1", 30));
    writeFile(root / "dhclient/dhclient.leases", block("e6", "10.0.6.5", "10.0.6.1", 40));
    // e7: dhcpcd's lease ran out an hour ago; e8: networkd's, obtained when its file was written.
    dated(root / "dhcpcd/e7.lease",
          dhcpAck("10.0.7.5", {{53, "\x05"}, {54, bytesOf({"10.0.7.1"})}, {51, std::string("\0\0\x0e\x10", 4)}}), 7200);
    dated(root / "networkd/8", "ADDRESS=10.0.8.5\nSERVER_ADDRESS=10.0.8.1\nLIFETIME=3600\n", 77);
    // e9: a lease without end, from dhcpcd; its server named by the header alone.
    std::string infinite = dhcpAck("10.0.9.5", {{53, "\x05"}, {51, std::string("\xff\xff\xff\xff", 4)}});
    const std::uint32_t headerServer = ip("10.0.9.1");
    std::memcpy(&infinite[20], &headerServer, 4);
    dated(root / "dhcpcd/e9.lease", infinite, 99999);

    const struct {
        const char* name;
        const char* address;
        bool dhcp;
        const char* server;
        std::int64_t obtainedAgo; // -1: unknown
        std::int64_t expiresIn;   // -1: unknown
        std::vector<std::string> wins;
    } rows[] = {
        {"e1", "10.0.1.5", false, "0.0.0.0", -1, -1, {}},
        {"e2", "10.0.2.5", true, "0.0.0.0", 430, -1, {}}, // the rest is on the bus
        {"e3", "10.0.3.5", true, "10.0.3.9", 5, 3595, {"10.0.3.20", "10.0.3.21"}},
        {"e4", "10.0.4.5", true, "10.0.4.1", 20, 3580, {"10.0.0.7", "10.0.0.8"}},
        {"e5", "10.0.5.5", true, "10.0.5.1", 30, 3570, {"10.0.0.7", "10.0.0.8"}},
        {"e6", "10.0.6.5", true, "10.0.6.1", 40, 3560, {"10.0.0.7", "10.0.0.8"}},
        {"e7", "10.0.7.5", false, "0.0.0.0", -1, -1, {}},
        {"e8", "10.0.8.5", true, "10.0.8.1", 77, 3523, {}},
        {"e9", "10.0.9.5", true, "10.0.9.1", 99999, -1, {}},
    };
    wenlo::rtnl::Snapshot snapshot;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        snapshot.links.push_back(link(i + 1, rows[i].name, ARPHRD_ETHER, "veth"));
        snapshot.addresses.push_back(address(i + 1, rows[i].address)); // permanent, without time stamps
    }
    SourcePaths paths = pathsUnder(root);
    const auto adapters = CollectAdapters(snapshot, paths, clocks, BusQuery::Skip);
    ASSERT_EQ(adapters.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        const Adapter& adapter = adapters[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(adapter.dhcp, row.dhcp);
        EXPECT_EQ(dotted(adapter.dhcpServer), row.server);
        EXPECT_EQ(dottedList(adapter.wins), row.wins);
        // A file's time is kept in whole seconds: a second either way of the clock read here.
        if (row.obtainedAgo < 0)
            EXPECT_EQ(adapter.leaseObtained, 0);
        else
            EXPECT_NEAR(double(adapter.leaseObtained), double(now - row.obtainedAgo), 1.0);
        if (row.expiresIn < 0)
            EXPECT_EQ(adapter.leaseExpires, 0);
        else
            EXPECT_NEAR(double(adapter.leaseExpires), double(now + row.expiresIn), 1.0);
    }
    // NetworkManager's file, which holds the address alone, asks for the bus's answer.
    LeaseFiles files(paths, now);
    const auto fromManager = files.Find(2, "e2", {ip("10.0.2.5")});
    ASSERT_TRUE(fromManager);
    EXPECT_TRUE(fromManager->networkManager);
    EXPECT_FALSE(files.Find(3, "e3", {ip("10.0.3.5")})->networkManager);
}

// Folders and files unchanged since an earlier listing are not read again; a change to either is seen at
// once, also one that keeps the file's size.
TEST(IphlpapiSources, LeaseFilesKeptWhileUnchanged) {
    const TempDir dir;
    const std::filesystem::path root = dir.path;
    const SourcePaths paths = pathsUnder(root);
    // Listings as if some seconds later: what they read is kept (what changed in the last seconds is not).
    const std::int64_t later = Clocks::Now().realtime + 10;
    auto lease = [](const char* server) { return std::string("ADDRESS=10.0.2.5\nSERVER_ADDRESS=") + server + "\n"; };
    auto serverOf = [&](int index, const char* address) {
        LeaseFiles files(paths, later);
        const auto found = files.Find(index, "e" + std::to_string(index), {ip(address)});
        return found ? dotted(found->server) : std::string();
    };
    writeFile(root / "networkd/2", lease("10.0.2.1"));
    EXPECT_EQ(serverOf(2, "10.0.2.5"), "10.0.2.1");
    EXPECT_EQ(serverOf(2, "10.0.2.5"), "10.0.2.1"); // from what was kept
    writeFile(root / "networkd/2", lease("10.0.2.9"));
    EXPECT_EQ(serverOf(2, "10.0.2.5"), "10.0.2.9");
    writeFile(root / "networkd/3", "ADDRESS=10.0.3.5\nSERVER_ADDRESS=10.0.3.1\n");
    EXPECT_EQ(serverOf(3, "10.0.3.5"), "10.0.3.1");
    std::filesystem::remove(root / "networkd/2");
    EXPECT_EQ(serverOf(2, "10.0.2.5"), "");
}

// Replies that are no lease: too short, another kind of message, no address offered.
TEST(IphlpapiSources, DhcpcdLeaseThatIsNone) {
    const std::string ack = dhcpAck("10.0.3.5", {{53, "\x05"}, {54, bytesOf({"10.0.3.9"})}});
    ASSERT_TRUE(ParseDhcpcdLease(ack));
    EXPECT_FALSE(ParseDhcpcdLease(ack.substr(0, 239)));
    EXPECT_FALSE(ParseDhcpcdLease(dhcpAck("10.0.3.5", {{53, "\x02"}, {54, bytesOf({"10.0.3.9"})}}))); // an offer
    EXPECT_FALSE(ParseDhcpcdLease(dhcpAck("0.0.0.0", {{53, "\x05"}})));
    // An option that runs past the end is not read; those before it are.
    const auto cut = ParseDhcpcdLease(ack.substr(0, ack.size() - 1) + "\x2c\x08\x0a");
    ASSERT_TRUE(cut);
    EXPECT_EQ(dotted(cut->server), "10.0.3.9");
    EXPECT_TRUE(cut->wins.empty());
}

// The size answered before any file is read is the size of the records written after.
TEST(IphlpapiSources, SizeFromSnapshot) {
    const TempDir dir;
    wenlo::rtnl::Snapshot snapshot;
    snapshot.links = {link(1, "lo", ARPHRD_LOOPBACK), link(2, "t0", ARPHRD_NONE, "tun"),
                      link(3, "v0", ARPHRD_ETHER, "veth"), link(4, "v1", ARPHRD_ETHER, "veth")};
    snapshot.addresses = {address(1, "127.0.0.1"),
                          address(1, "127.0.0.2"),
                          address(3, "10.0.0.2"),
                          address(4, "10.1.0.2"),
                          address(3, "10.0.1.2", IFA_F_SECONDARY),
                          address(3, "10.0.2.2"),
                          address(9, "10.9.0.2")}; // 9: a link gone meanwhile
    const auto adapters = CollectAdapters(snapshot, pathsUnder(dir.path), Clocks::Now(), BusQuery::Skip);
    EXPECT_EQ(adapters.size(), std::size_t(3));
    const std::uint32_t expected =
        3 * sizeof(wenlo::platform::IP_ADAPTER_INFO) + 2 * sizeof(wenlo::platform::IP_ADDR_STRING);
    EXPECT_EQ(RequiredSize(snapshot), expected);
    EXPECT_EQ(RequiredSize(adapters), expected);
    snapshot.links.resize(1);
    EXPECT_EQ(RequiredSize(snapshot), 0u);
}

namespace {

/// sysfs under root as it is for a wireless link on a PCI device, for each of names.
void plantWirelessDevices(const std::filesystem::path& root, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::filesystem::create_directories(root / "sys-class-net" / name / "phy80211");
        std::filesystem::create_directories(root / "sys-class-net" / name / "device");
        std::filesystem::create_symlink("../../../bus/pci/drivers/iwlwifi",
                                        root / "sys-class-net" / name / "device/driver");
    }
}

} // namespace

// sysfs tells the driver and whether an Ethernet link is wireless, for links on a device.
TEST(IphlpapiSources, SysfsForLinksOnDevices) {
    const TempDir dir;
    plantWirelessDevices(dir.path, {"wl0"});
    wenlo::rtnl::Snapshot snapshot;
    snapshot.links = {link(2, "wl0", ARPHRD_ETHER, "", "0000:00:14.3")};
    const auto adapters = CollectAdapters(snapshot, pathsUnder(dir.path), Clocks::Now(), BusQuery::Skip);
    ASSERT_EQ(adapters.size(), std::size_t(1));
    EXPECT_EQ(adapters[0].type, wenlo::platform::IfTypeIeee80211);
    EXPECT_EQ(adapters[0].description, "wl0 - iwlwifi");
}

// A link the kernel reports without a device is not looked up in sysfs, whatever sysfs holds under its name.
TEST(IphlpapiSources, SysfsNotAskedForLinksWithoutDevice) {
    utsname system{};
    int major = 0, minor = 0;
    if (uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2 || major * 100 + minor < 516)
        WENLO_CANNOT_RUN("the kernel does not name the device under a link (before Linux 5.16)");
    const TempDir dir;
    plantWirelessDevices(dir.path, {"vx0"});
    wenlo::rtnl::Snapshot snapshot;
    snapshot.links = {link(3, "vx0", ARPHRD_ETHER, "veth")};
    const auto adapters = CollectAdapters(snapshot, pathsUnder(dir.path), Clocks::Now(), BusQuery::Skip);
    ASSERT_EQ(adapters.size(), std::size_t(1));
    EXPECT_EQ(adapters[0].type, wenlo::platform::IfTypeEthernet);
    EXPECT_EQ(adapters[0].description, "vx0 - veth");
}

// Dotted-decimal text at the bounds of an octet.
TEST(IphlpapiSources, Ipv4TextAtItsBounds) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> address; // host byte order
    } rows[] = {
        {"255.255.255.255", 0xFFFFFFFFu}, {"0.0.0.0", 0u}, {"10.0.0.256", std::nullopt}, {"256.0.0.1", std::nullopt},
        {"10.0.0.0255", std::nullopt}, // four digits, though worth no more than 255
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = ParseIpv4(row.text);
        EXPECT_EQ(parsed ? std::optional<std::uint32_t>(ntohl(*parsed)) : std::nullopt, row.address);
    }
}

TEST(IphlpapiSources, SambaWins) {
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> wins;
    } rows[] = {
        {"global section",
         "[global]\n   workgroup = HOME\n   wins server = 10.0.0.2 10.0.0.3\n",
         {"10.0.0.2", "10.0.0.3"}},
        {"name spelled differently, tags, commas",
         "[ GLOBAL ]\nWINS_Server = a:10.0.0.2, b:10.0.0.3\n",
         {"10.0.0.2", "10.0.0.3"}},
        {"other section only", "[global]\n[homes]\nwins server = 10.0.0.2\n", {}},
        {"commented out", "[global]\n; wins server = 10.0.0.2\n# wins server = 10.0.0.3\n", {}},
        {"continued line", "[global]\nwins server = 10.0.0.2 \\\n  10.0.0.3\n", {"10.0.0.2", "10.0.0.3"}},
        {"host names are not addresses", "[global]\nwins server = winsbox 10.0.0.4\n", {"10.0.0.4"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dottedList(ParseSambaWins(row.text)), row.wins);
    }
}

TEST(IphlpapiSources, Description) {
    const struct {
        const char* name;
        const char* model;
        const char* driver;
        const char* kind;
        const char* alias;
        const char* expected;
    } rows[] = {
        {"model wins", "Intel Corporation 82540EM Gigabit Ethernet Controller", "e1000", "", "",
         "eth0 - Intel Corporation 82540EM Gigabit Ethernet Controller"},
        {"driver", "", "virtio_net", "", "", "eth0 - virtio_net"},
        {"kind and alias", "", "", "bridge", "uplink", "eth0 - bridge (uplink)"},
        {"name only", "", "", "", "", "eth0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Describe("eth0", row.model, row.driver, row.kind, row.alias), row.expected);
    }
}

// A long alias is cut to the field, never inside a UTF-8 character.
TEST(IphlpapiSources, DescriptionTruncated) {
    std::string alias;
    for (int i = 0; i < 100; ++i)
        alias += "\xc3\xa9"; // é
    const std::string text = Describe("eth0", "", "", "veth", alias);
    EXPECT_LE(text.size(), wenlo::platform::MaxAdapterDescriptionLength + 3);
    EXPECT_GE(text.size(), wenlo::platform::MaxAdapterDescriptionLength + 1);
    EXPECT_TRUE(validUtf8(text)) << text;
}

TEST(IphlpapiSources, UdevModel) {
    EXPECT_EQ(ParseUdevModel("I:123\nE:ID_MODEL_FROM_DATABASE=82540EM Gigabit Ethernet\n"
                             "E:ID_VENDOR_FROM_DATABASE=Intel Corporation\nG:systemd\n"),
              "Intel Corporation 82540EM Gigabit Ethernet");
    EXPECT_EQ(ParseUdevModel("E:ID_NET_DRIVER=e1000\n"), "");
}
