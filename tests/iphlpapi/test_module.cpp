// The built IP Helper module, loaded as the program loads it, called inside private network and mount
// namespaces and compared with what `ip` reports about the same namespace.

#include "fixtures/ipv4.h"
#include "fixtures/netns.h"
#include "module_json.h"
#include "platform/iphlpapi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace wenlo::platform;
using namespace wenlo::test;
using json = nlohmann::json;

namespace {

// The module's entry, shared by every test. The lambdas handed to runInNetns call it directly, so
// each test asserts moduleLoaded() before it runs one.
GetAdaptersInfoFn getAdaptersInfo = nullptr;

/// Loads the module once, as the program does, and finds its entry; false (with a failure) when either fails.
bool moduleLoaded() {
    // A failed load leaves the pointer null, so the next test tries again and reports its own
    // failure.
    if (!getAdaptersInfo)
        getAdaptersInfo = loadModule();
    return getAdaptersInfo != nullptr;
}

// Puts a newline between lines, with none at the end. No lines give an empty string, which
// AdaptersUnderChurn reads as success.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += (all.empty() ? "" : "\n") + line;
    return all;
}

// Captures all of a shell command's standard output. The exit status is ignored, and a command
// that cannot be started gives an empty string, which parseArray turns into an empty array.
std::string runTool(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

/// Text of a fixed-size field; a missing terminator is reported in problems.
std::string fieldText(const char* field, std::size_t size, const char* what, std::vector<std::string>& problems) {
    // memchr stops at the field's size, so an unterminated field is never read past its end. Only
    // after a terminator is found is the field copied as a C string.
    const void* end = std::memchr(field, '\0', size);
    if (!end) {
        problems.push_back(std::string(what) + " is not terminated");
        return {};
    }
    return field;
}

// True only when the whole object, not just its first byte, lies within [begin, end).
template <typename T> bool inside(const T* p, const std::byte* begin, const std::byte* end) {
    const auto* b = reinterpret_cast<const std::byte*>(p);
    return b >= begin && b + sizeof(T) <= end;
}

/// The records in the buffer as JSON, following every link only while it stays inside the buffer.
json describeRecords(const std::byte* buffer, std::size_t size) {
    // Bad links are recorded in problems rather than followed, so a broken chain ends the walk
    // instead of reading outside the buffer.
    json records = json::array();
    std::vector<std::string> problems;
    const std::byte* end = buffer + size;
    // Gives one [address, mask] pair per entry. The first entry is embedded in its record, which
    // was already bounds-checked, so only the entries after it are checked. The cap of 64 stops a
    // chain that loops back on itself.
    auto addresses = [&](const IP_ADDR_STRING& first, const char* what) {
        json list = json::array();
        int count = 0;
        for (const IP_ADDR_STRING* entry = &first; entry; entry = entry->Next) {
            if (entry != &first && !inside(entry, buffer, end)) {
                problems.push_back(std::string(what) + " entry outside the buffer");
                break;
            }
            if (++count > 64) {
                problems.push_back(std::string(what) + " does not end");
                break;
            }
            list.push_back(json::array({fieldText(entry->IpAddress.String, 16, what, problems),
                                        fieldText(entry->IpMask.String, 16, what, problems)}));
        }
        return list;
    };
    // Keeps only the address of the first entry, but the whole chain is still walked and checked,
    // so a broken link further on still shows up in problems.
    auto firstOf = [&](const IP_ADDR_STRING& first, const char* what) {
        const json list = addresses(first, what);
        return list.empty() ? json() : list[0][0];
    };
    // Records start at the beginning of the buffer. Each one, the first included, must lie inside
    // the buffer before any field is read, and a chain longer than 256 is taken as a loop.
    const auto* record = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer);
    for (int count = 0; record; record = record->Next) {
        if (!inside(record, buffer, end)) {
            problems.push_back("record outside the buffer");
            break;
        }
        if (++count > 256) {
            problems.push_back("record chain does not end");
            break;
        }
        std::string hardware;
        // Formats the hardware address as colon-separated lowercase hex, for example
        // 02:00:00:00:00:01, which is the form `ip -j` uses. An oversized AddressLength is clipped
        // to the array and also reported.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(record->AddressLength, MaxAdapterAddressLength); ++i) {
            char octet[4];
            std::snprintf(octet, sizeof octet, i ? ":%02x" : "%02x", record->Address[i]);
            hardware += octet;
        }
        if (record->AddressLength > MaxAdapterAddressLength)
            problems.push_back("AddressLength too large");
        json r;
        r["index"] = record->Index;
        r["combo"] = record->ComboIndex;
        r["name"] = fieldText(record->AdapterName, sizeof record->AdapterName, "AdapterName", problems);
        r["description"] = fieldText(record->Description, sizeof record->Description, "Description", problems);
        r["type"] = record->Type;
        r["hardware"] = hardware;
        r["dhcp"] = record->DhcpEnabled;
        r["addresses"] = addresses(record->IpAddressList, "IpAddressList");
        r["gateway"] = firstOf(record->GatewayList, "GatewayList");
        r["dhcpServer"] = firstOf(record->DhcpServer, "DhcpServer");
        r["haveWins"] = record->HaveWins;
        r["wins1"] = firstOf(record->PrimaryWinsServer, "PrimaryWinsServer");
        r["wins2"] = firstOf(record->SecondaryWinsServer, "SecondaryWinsServer");
        r["obtained"] = std::int64_t(record->LeaseObtained);
        r["expires"] = std::int64_t(record->LeaseExpires);
        records.push_back(r);
    }
    return json{{"records", records}, {"problems", problems}};
}

/// Calls GetAdaptersInfo the way the program does (ask the size, then fill) and describes the result.
std::string callModule() {
    // The size call comes first. Each overflow then reallocates to the newly reported size and
    // tries again, at most three times, in case the tables grow between calls. Storage made of
    // 64-bit words keeps the records aligned, and the extra word covers sizes that are not a
    // multiple of eight.
    std::uint32_t size = 0;
    std::uint32_t rc = getAdaptersInfo(nullptr, &size);
    std::vector<std::uint64_t> storage;
    for (int attempt = 0; attempt < 3 && rc == ErrorBufferOverflow; ++attempt) {
        storage.assign(size / sizeof(std::uint64_t) + 1, 0);
        rc = getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), &size);
    }
    // Records are described only on success. rc, the time and ip's answers are added in every
    // case, so a test can see why a call failed.
    json result =
        rc == NoError ? describeRecords(reinterpret_cast<const std::byte*>(storage.data()), size) : json::object();
    result["rc"] = rc;
    // The time taken after the call serves as the upper bound when lease times are checked. ip is
    // run right after, in the same namespace, so both views describe the same state.
    result["now"] = std::int64_t(std::time(nullptr));
    result["addr"] = runTool("ip -j -d addr show");
    result["route"] = runTool("ip -j route show table all");
    return result.dump();
}

std::string maskOf(int prefixLen) {
    const std::uint32_t mask = prefixLen == 0 ? 0 : ~std::uint32_t(0) << (32 - prefixLen);
    return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 255) + "." +
           std::to_string((mask >> 8) & 255) + "." + std::to_string(mask & 255);
}

// These run first, inside the private mount namespace. The tmpfs over /var/lib hides
// /var/lib/dhcp, so it is made again as the place kLeases writes to. /etc/samba is covered only if
// it exists, because mounting on a missing directory would fail the setup.
const std::vector<std::string> kPrivateFiles = {
    // Nothing of the host's lease files, udev database, system bus or Samba setup is seen inside.
    "mount -t tmpfs tmpfs /run",
    "mount -t tmpfs tmpfs /var/lib",
    "mkdir -p /var/lib/dhcp",
    "[ ! -d /etc/samba ] || mount -t tmpfs tmpfs /etc/samba",
};

// The private mounts go before the test's own commands, so files those commands write land on the
// tmpfs.
std::vector<std::string> withPrivateFiles(const std::vector<std::string>& setup) {
    std::vector<std::string> all = kPrivateFiles;
    all.insert(all.end(), setup.begin(), setup.end());
    return all;
}

const char* const kLeases = R"(cat > /var/lib/dhcp/dhclient.leases <<'END'
default-duid "\000\001\000\001";
lease {
  interface "v2";
  fixed-address 10.2.0.5;
  option subnet-mask 255.255.255.0;
  option dhcp-lease-time 7200;
  option dhcp-server-identifier 10.2.0.253;
  expire 1 2030/01/07 10:00:00;
}
lease {
  interface "v2";
  fixed-address 10.2.0.5;
  option subnet-mask 255.255.255.0;
  option routers 10.2.0.1;
  option dhcp-lease-time 3600;
  option dhcp-server-identifier 10.2.0.254;
  option netbios-name-servers 10.2.0.10, 10.2.0.11;
  renew 2 2030/01/08 11:30:00;
  expire 2 2030/01/08 12:00:00;
}
lease {
  interface "v3";
  fixed-address 10.9.9.9;
  option dhcp-lease-time 600;
  option dhcp-server-identifier 10.3.0.254;
  expire epoch 1900000000;
}
lease {
  interface "other";
  fixed-address 10.2.0.5;
  option dhcp-server-identifier 10.7.0.254;
  expire epoch 1900000000;
}
END)";

} // namespace

// The module gives out GetAdaptersInfo alone: the kernel reader linked into it stays private to it.
TEST(IphlpapiModule, ExportsItsEntryAlone) {
    // RTLD_NOLOAD returns the module moduleLoaded() already opened, without loading a second copy.
    // The handle still counts as a reference, hence the dlclose.
    ASSERT_TRUE(moduleLoaded());
    void* module = dlopen(WENLO_IPHLPAPI_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_TRUE(module) << dlerror();
    // Two internal C++ symbol names must not resolve through the module's handle.
    EXPECT_FALSE(dlsym(module, "_ZN5wenlo4rtnl13HostAddressesEPi"));
    EXPECT_FALSE(dlsym(module, "_ZN5wenlo4rtnl12ReadSnapshotEPi"));
    dlclose(module);
}

// A missing size pointer is rejected whether or not a buffer is given.
TEST(IphlpapiModule, NullSizePointer) {
    ASSERT_TRUE(moduleLoaded());
    std::vector<std::uint64_t> storage(1024);
    EXPECT_EQ(getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), nullptr), ErrorInvalidParameter);
    EXPECT_EQ(getAdaptersInfo(nullptr, nullptr), ErrorInvalidParameter);
}

// ErrorNoData without adapters; otherwise ErrorBufferOverflow with the exact size needed until
// the buffer is big enough, and then not a byte written past it.
TEST(IphlpapiModule, BufferContract) {
    // Loopback is never an adapter, so "loopback only" expects ErrorNoData, while a down tun with
    // no address still counts. extraAddresses counts the addresses beyond the first on an adapter,
    // since the first lives inside the record.
    ASSERT_TRUE(moduleLoaded());
    WENLO_NEED_NETNS();
    const struct {
        const char* name;
        std::vector<std::string> setup;
        int adapters;
        int extraAddresses;
    } rows[] = {
        {"loopback only", {"ip link set lo up"}, 0, 0},
        {"down interface without address", {"ip tuntap add dev t0 mode tun"}, 1, 0},
        {"pair, two addresses on one end",
         {"ip link add v0 type veth peer name v1", "ip addr add 10.1.0.2/24 dev v0", "ip addr add 10.1.8.2/24 dev v0"},
         2,
         1},
        {"pair, three addresses on one end",
         {"ip link add v0 type veth peer name v1", "ip addr add 10.1.0.2/24 dev v0", "ip addr add 10.1.0.3/24 dev v0",
          "ip addr add 10.1.8.2/24 dev v0"},
         2,
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The lambda runs inside the namespace and returns its findings as JSON text. The JSON is
        // checked afterwards against the row.
        const auto result = wenlo::test::runInNetns(row.setup, [] {
            json out;
            std::uint32_t size = 0;
            out["nullBuffer"] = getAdaptersInfo(nullptr, &size);
            out["needed"] = size;
            std::uint32_t large = 1u << 20;
            // Even a claimed size of one MiB with a null buffer must report an overflow, not write
            // through the null pointer.
            out["nullBufferLargeSize"] = getAdaptersInfo(nullptr, &large);

            // The buffer is the needed size plus a 256-byte guard, all filled with a known byte.
            // Any write outside the allowed region then shows as a changed byte.
            constexpr std::size_t guard = 256;
            std::vector<std::uint64_t> storage((size + guard) / 8 + 1);
            auto* bytes = reinterpret_cast<unsigned char*>(storage.data());
            std::memset(bytes, 0xAB, storage.size() * 8);
            auto* buffer = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
            // One byte short of the need must return an overflow with the full size and leave
            // every byte as it was. With no adapters the size is 0, so no byte may change.
            std::uint32_t oneShort = size > 0 ? size - 1 : 0;
            out["oneShort"] = getAdaptersInfo(buffer, &oneShort);
            out["oneShortSize"] = oneShort;
            bool untouched = true;
            for (std::size_t i = 0; i < storage.size() * 8; ++i)
                untouched = untouched && bytes[i] == 0xAB;
            out["untouchedWhenShort"] = untouched;

            std::uint32_t exact = size;
            out["exact"] = getAdaptersInfo(buffer, &exact);
            bool guardIntact = true;
            // A buffer of exactly the needed size may be written up to that size, and the guard
            // after it must stay intact.
            for (std::size_t i = size; i < storage.size() * 8; ++i)
                guardIntact = guardIntact && bytes[i] == 0xAB;
            out["guardIntact"] = guardIntact;
            if (integer(out, "exact") == NoError)
                out["layout"] = describeRecords(reinterpret_cast<const std::byte*>(buffer), size);
            return out.dump();
        });
        EXPECT_TRUE(result.ok) << result.error;
        if (!result.ok)
            continue;
        const json out = parseObject(result.output);

        if (row.adapters == 0) {
            EXPECT_EQ(integer(out, "nullBuffer"), ErrorNoData);
            EXPECT_EQ(integer(out, "exact"), ErrorNoData);
            continue;
        }
        // Example: for the row with two addresses on v0, the need is two IP_ADAPTER_INFO records
        // plus one IP_ADDR_STRING for the second address.
        const std::int64_t needed = row.adapters * std::int64_t(sizeof(IP_ADAPTER_INFO)) +
                                    row.extraAddresses * std::int64_t(sizeof(IP_ADDR_STRING));
        EXPECT_EQ(integer(out, "nullBuffer"), ErrorBufferOverflow);
        EXPECT_EQ(integer(out, "needed"), needed);
        EXPECT_EQ(integer(out, "nullBufferLargeSize"), ErrorBufferOverflow);
        EXPECT_EQ(integer(out, "oneShort"), ErrorBufferOverflow);
        EXPECT_EQ(integer(out, "oneShortSize"), needed);
        EXPECT_TRUE(flag(out, "untouchedWhenShort"));
        EXPECT_EQ(integer(out, "exact"), NoError);
        EXPECT_TRUE(flag(out, "guardIntact"));
        const json layout = out.value("layout", json::object());
        EXPECT_EQ(layout.value("problems", json::array()), json::array());
        EXPECT_EQ(layout.value("records", json::array()).size(), std::size_t(row.adapters));
    }
}

// The records call reads the kernel's tables again when they changed after the size call, though it
// comes at once: a grown table asks for a larger buffer, a changed one is shown as it is now.
TEST(IphlpapiModule, KernelChangeBetweenSizeAndRecords) {
    // The change runs between the two calls through system(), within the same namespace.
    ASSERT_TRUE(moduleLoaded());
    WENLO_NEED_NETNS();
    const struct {
        const char* name;
        const char* change;
        int extraAddresses; ///< beyond the one on v0, after the change
        const char* v0Address;
        const char* gateway;
        const char* peerName;
    } rows[] = {
        {"address added", "ip addr add 10.1.0.3/24 dev v0", 1, "10.1.0.2", "0.0.0.0", "v1"},
        {"address replaced", "ip addr del 10.1.0.2/24 dev v0 && ip addr add 10.1.0.9/24 dev v0", 0, "10.1.0.9",
         "0.0.0.0", "v1"},
        {"default route added", "ip route add default via 10.1.0.1 dev v0", 0, "10.1.0.2", "10.1.0.1", "v1"},
        {"link renamed", "ip link set v1 name w1", 0, "10.1.0.2", "0.0.0.0", "w1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> setup = withPrivateFiles(
            {"ip link add v0 type veth peer name v1", "ip addr add 10.1.0.2/24 dev v0", "ip link set v0 up"});
        const auto result = wenlo::test::runInNetns(setup, [&] {
            json out;
            std::uint32_t size = 0;
            out["sizeCall"] = getAdaptersInfo(nullptr, &size);
            // The size from the size call is kept because the records call overwrites size with
            // the new need.
            const std::uint32_t before = size;
            out["changed"] = std::system(row.change) == 0;
            // The buffer is 512 bytes larger than the first answer, so a table that grew by a few
            // addresses still fits the retry.
            std::vector<std::uint64_t> storage(before / 8 + 64);
            auto* buffer = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
            out["recordsCall"] = getAdaptersInfo(buffer, &size);
            out["grownBy"] = std::int64_t(size) - std::int64_t(before);
            // The retry happens only when the reported need fits the storage. In the "address
            // added" row, the layout then comes from the retry.
            if (integer(out, "recordsCall") == ErrorBufferOverflow && size <= storage.size() * 8)
                out["retry"] = getAdaptersInfo(buffer, &size);
            out["layout"] = describeRecords(reinterpret_cast<const std::byte*>(buffer), size);
            return out.dump();
        });
        ASSERT_TRUE(result.ok) << result.error;
        const json out = parseObject(result.output);
        EXPECT_EQ(integer(out, "sizeCall"), ErrorBufferOverflow);
        EXPECT_TRUE(flag(out, "changed"));
        EXPECT_EQ(integer(out, "recordsCall"), row.extraAddresses > 0 ? ErrorBufferOverflow : NoError);
        EXPECT_EQ(integer(out, "grownBy"), row.extraAddresses * std::int64_t(sizeof(IP_ADDR_STRING)));
        // Records are keyed by name, so the peer must appear under its new name after the rename.
        // The order of the records does not matter here.
        std::map<std::string, json> records;
        for (const json& r : member(out, "layout").value("records", json::array()))
            records[text(r, "name")] = r;
        ASSERT_EQ(records.size(), 2u) << result.output;
        const json& v0 = records["v0"];
        const json addresses = v0.value("addresses", json::array());
        ASSERT_EQ(addresses.size(), std::size_t(1 + row.extraAddresses)) << v0.dump();
        EXPECT_EQ(addresses[0][0], row.v0Address);
        EXPECT_EQ(text(v0, "gateway"), row.gateway);
        EXPECT_TRUE(records.count(row.peerName)) << result.output;
    }
}

// Every field of every record against `ip`'s own view of a namespace with a bit of everything.
TEST(IphlpapiModule, MatchesIpTool) {
    ASSERT_TRUE(moduleLoaded());
    WENLO_NEED_NETNS();
    // Fixed indices and hardware addresses make the expected order and values predictable. v4 and
    // v5 stay down. The routing rows give v0 two main-table defaults plus one in table 100, give
    // v2 a default only in table 100, and give t0 a gatewayless dhcp-protocol default. The lease
    // file is written last.
    const std::vector<std::string> setup = withPrivateFiles({
        "ip link add v0 index 10 address 02:00:00:00:00:01 type veth peer name v1 index 11 address "
        "02:00:00:00:00:02",
        "ip link add v2 index 12 address 02:00:00:00:00:03 type veth peer name v3 index 13 address "
        "02:00:00:00:00:04",
        "ip link add v4 index 14 address 02:00:00:00:00:05 type veth peer name v5 index 15 address "
        "02:00:00:00:00:06",
        "ip tuntap add dev t0 mode tun",
        "ip link set v0 alias uplink",
        "for i in v0 v1 v2 v3 t0; do ip link set $i up || exit 1; done",
        "ip addr add 10.1.0.2/24 dev v0",
        "ip addr add 10.1.0.3/24 dev v0",
        "ip addr add 10.1.9.2/24 dev v0",
        "ip addr add 10.2.0.5/24 dev v2 valid_lft 3600 preferred_lft 3600",
        "ip addr add 10.3.0.5/24 dev v3 valid_lft 300 preferred_lft 300",
        "ip addr add 10.4.0.2/24 dev v4",
        "ip addr add 10.6.0.2/24 dev t0",
        "ip route add default via 10.1.0.1 dev v0 metric 100",
        "ip route add default via 10.1.0.254 dev v0 metric 300",
        "ip route add default via 10.1.0.9 dev v0 metric 5 table 100",
        "ip route add default via 10.2.0.1 dev v2 metric 50 table 100",
        "ip route add default dev t0 metric 900 proto dhcp",
        kLeases,
    });
    // Read before the namespace is set up, as the lower bound for lease start times. Two seconds
    // of slack are allowed below it.
    const std::int64_t started = std::time(nullptr);
    const auto result = wenlo::test::runInNetns(setup, callModule);
    ASSERT_TRUE(result.ok) << result.error;
    const json out = parseObject(result.output);
    ASSERT_EQ(integer(out, "rc"), NoError);
    ASSERT_EQ(out.value("problems", json::array()), json::array());
    const std::int64_t now = integer(out, "now");
    const json links = parseArray(text(out, "addr"));
    const json routes = parseArray(text(out, "route"));
    // Loopback, six veth ends and t0 make eight links.
    ASSERT_GE(links.size(), 8u);

    // The expected records, built from ip's answers alone.
    std::vector<json> expected;
    // Expected descriptions use only the kind and the alias. The private mounts hide udev's
    // database, so no model applies to these links. The numeric type is derived from ip's
    // link_type.
    for (const json& link : links) {
        const json flags = link.value("flags", json::array());
        if (std::find(flags.begin(), flags.end(), "LOOPBACK") != flags.end())
            continue;
        const std::string name = text(link, "ifname");
        json e;
        e["index"] = link.value("ifindex", json());
        e["name"] = name;
        std::string description = name;
        const std::string kind = text(link.value("linkinfo", json::object()), "info_kind");
        if (!kind.empty())
            description += " - " + kind;
        if (link.contains("ifalias"))
            description += " (" + text(link, "ifalias") + ")";
        e["description"] = description;
        const std::string linkType = text(link, "link_type");
        e["type"] = linkType == "ether" ? 6 : linkType == "none" ? 131 : linkType == "ppp" ? 23 : 1;
        e["hardware"] = text(link, "address");

        json primary = json::array(), secondary = json::array();
        json first = json::object();
        for (const json& info : link.value("addr_info", json::array())) {
            if (text(info, "family") != "inet")
                continue;
            const json entry = json::array({info.value("local", json()), maskOf(int(integer(info, "prefixlen")))});
            (flag(info, "secondary") ? secondary : primary).push_back(entry);
            // The first primary address supplies the dynamic flag and the valid lifetime used for
            // the lease times below.
            if (first.empty() && !flag(info, "secondary"))
                first = info;
        }
        for (const json& s : secondary)
            primary.push_back(s);
        if (primary.empty())
            primary.push_back(json::array({"0.0.0.0", "0.0.0.0"}));
        e["addresses"] = primary;

        // Among this device's default routes, skipping local-table routes and those carrying a
        // type, one in the main table beats any other table, and then the lower metric wins. For
        // v0 the main route with metric 100 beats table 100's metric 5, giving 10.1.0.1. v2 has
        // only table 100, giving 10.2.0.1.
        json best = json::object();
        bool bestInMain = false;
        for (const json& route : routes) {
            if (text(route, "dst") != "default" || text(route, "dev") != name || route.contains("type") ||
                text(route, "table") == "local")
                continue;
            const bool inMain = !route.contains("table") || text(route, "table") == "main";
            if (best.empty() || (inMain && !bestInMain) ||
                (inMain == bestInMain && integer(route, "metric") < integer(best, "metric"))) {
                best = route;
                bestInMain = inMain;
            }
        }
        e["gateway"] = best.contains("gateway") ? text(best, "gateway") : "0.0.0.0";

        // An adapter counts as DHCP when its first address is dynamic, when its chosen route came
        // from dhcp (t0), or when it has a lease (v2). v3 is DHCP through its dynamic address
        // although its lease is stale.
        const bool dynamic = flag(first, "dynamic");
        const bool leased = name == "v2";
        e["dhcp"] = (dynamic || text(best, "protocol") == "dhcp" || leased) ? 1 : 0;
        e["dynamic"] = dynamic;
        e["validLft"] = integer(first, "valid_life_time");
        expected.push_back(e);
    }
    // The module's records are expected in interface-index order, and they are compared position
    // by position.
    std::sort(expected.begin(), expected.end(),
              [](const json& a, const json& b) { return integer(a, "index") < integer(b, "index"); });

    const json records = out.value("records", json::array());
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const json& got = records[i];
        const json& e = expected[i];
        const std::string where = text(e, "name");
        SCOPED_TRACE(where);
        EXPECT_EQ(got["index"], e["index"]);
        // ComboIndex is expected to equal the index.
        EXPECT_EQ(got["combo"], e["index"]);
        EXPECT_EQ(got["name"], e["name"]);
        EXPECT_EQ(got["description"], e["description"]);
        EXPECT_EQ(integer(got, "type"), integer(e, "type"));
        EXPECT_EQ(got["hardware"], e["hardware"]);
        EXPECT_EQ(got["addresses"], e["addresses"]);
        EXPECT_EQ(got["gateway"], e["gateway"]);
        EXPECT_EQ(integer(got, "dhcp"), integer(e, "dhcp"));

        const std::int64_t obtained = integer(got, "obtained"), expires = integer(got, "expires");
        if (where == "v2") {
            // The last lease block for v2 counts, not the earlier one nor another interface's.
            EXPECT_EQ(text(got, "dhcpServer"), "10.2.0.254");
            EXPECT_EQ(expires, 1894104000); // 2030-01-08 12:00:00 UTC
            // The start is the expiry minus the lease time of the chosen block: 1894104000 - 3600.
            EXPECT_EQ(obtained, 1894104000 - 3600);
            EXPECT_EQ(integer(got, "haveWins"), 1);
            EXPECT_EQ(text(got, "wins1"), "10.2.0.10");
            EXPECT_EQ(text(got, "wins2"), "10.2.0.11");
            continue;
        }
        // No lease (v3's names another address): no server, no WINS, times from the kernel.
        EXPECT_EQ(text(got, "dhcpServer"), "0.0.0.0");
        EXPECT_EQ(integer(got, "haveWins"), 0);
        EXPECT_EQ(text(got, "wins1"), "0.0.0.0");
        // Non-DHCP adapters carry no lease times at all.
        if (!integer(e, "dhcp")) {
            EXPECT_TRUE(obtained == 0 && expires == 0) << "obtained " << obtained << ", expires " << expires;
            continue;
        }
        // Without a lease, the start is when the address was added, which happened during this
        // test.
        EXPECT_TRUE(obtained >= started - 2 && obtained <= now + 1)
            << "obtained " << obtained << ", test ran from " << started << " to " << now;
        // A dynamic address expires its valid lifetime after now, within three seconds. t0 is DHCP
        // only through its route and its address is static, so it has no expiry.
        if (flag(e, "dynamic"))
            EXPECT_LE(std::abs(expires - (now + integer(e, "validLft"))), 3);
        else
            EXPECT_EQ(expires, 0);
    }
}

// Without a lease file, a lease's start is the last change of the address: the kernel's stamp of it
// counts from boot in every time namespace, whatever offset the namespace gives its clocks.
TEST(IphlpapiModule, LeaseStartInTimeNamespace) {
    // Without time namespaces there is nothing to vary, so the test is skipped.
    ASSERT_TRUE(moduleLoaded());
    WENLO_NEED_NETNS();
    if (access("/proc/self/ns/time", F_OK) != 0)
        WENLO_CANNOT_RUN("the kernel has no time namespaces");
    const struct {
        const char* name;
        // Each line gives a clock, seconds and nanoseconds. An empty string keeps the namespace's
        // clocks untouched.
        std::string offsets;
    } rows[] = {
        {"the clocks of the first time namespace", ""},
        {"monotonic clock a million seconds ahead", "monotonic 1000000 0\n"},
        {"boot-time clock a million seconds ahead", "boottime 1000000 0\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& offsets = row.offsets;
        const std::vector<std::string> setup = withPrivateFiles({
            "ip link add v0 type veth peer name v1",
            "ip addr add 10.2.0.5/24 dev v0 valid_lft 3600 preferred_lft 3600",
        });
        const std::int64_t started = std::time(nullptr);
        const auto result = wenlo::test::runInNetns(setup, [&]() -> std::string {
            // A new time namespace takes its offsets before anyone is in it; a child made then is.
            if (!offsets.empty()) {
                // unshare(CLONE_NEWTIME) does not move the caller. Only children forked afterwards
                // enter the new namespace, which is why the module is called in a forked child.
                if (unshare(CLONE_NEWTIME) != 0)
                    return std::string("unshare: ") + std::strerror(errno);
                const int fd = open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
                const bool written = fd >= 0 && write(fd, offsets.data(), offsets.size()) == ssize_t(offsets.size());
                if (fd >= 0)
                    close(fd);
                if (!written)
                    return std::string("timens_offsets: ") + std::strerror(errno);
            }
            int fds[2];
            if (pipe(fds) != 0)
                return "pipe failed";
            // The child sends callModule's JSON through the pipe. The parent closes its write end
            // so that read sees end-of-file once the child exits.
            const pid_t child = fork();
            if (child == 0) {
                close(fds[0]);
                const std::string out = callModule();
                const bool ok = write(fds[1], out.data(), out.size()) == ssize_t(out.size());
                _exit(ok ? 0 : 1);
            }
            close(fds[1]);
            std::string out;
            char chunk[4096];
            for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
                out.append(chunk, std::size_t(n));
            close(fds[0]);
            // Reaps the child. Its exit status is not checked, because a short write shows up as
            // JSON that does not parse.
            waitpid(child, nullptr, 0);
            return out;
        });
        EXPECT_TRUE(result.ok) << result.error;
        const json out = parseObject(result.output);
        EXPECT_TRUE(out.contains("rc")) << result.output;
        if (!out.contains("rc"))
            continue;
        EXPECT_EQ(integer(out, "rc"), NoError);
        const std::int64_t now = integer(out, "now");
        json v0 = json::object();
        for (const json& r : out.value("records", json::array()))
            if (text(r, "name") == "v0")
                v0 = r;
        // The address has a valid lifetime, so v0 counts as DHCP. Its start must still fall within
        // the wall-clock window of the run, whatever offset the clocks were given.
        EXPECT_EQ(integer(v0, "dhcp"), 1);
        const std::int64_t obtained = integer(v0, "obtained");
        EXPECT_TRUE(obtained >= started - 2 && obtained <= now + 1)
            << "obtained " << obtained << ", test ran from " << started << " to " << now;
        EXPECT_LE(std::abs(integer(v0, "expires") - (now + 3600)), 3);
    }
}

// Default routes through the kernel's nexthop objects, which it then sends without a gateway or
// interface of their own (compatibility mode off, as some network managers set it).
TEST(IphlpapiModule, GatewayThroughNexthop) {
    // Compatibility mode is switched off before any route is added, so the routes are dumped with
    // only a nexthop id and the module has to resolve gateways from the nexthop objects.
    ASSERT_TRUE(moduleLoaded());
    WENLO_NEED_NETNS();
    const struct {
        const char* name;
        std::vector<std::string> routes;
        const char* v0;
        const char* v2;
    } rows[] = {
        {"nexthop object",
         {"ip nexthop add id 7 via 10.1.0.1 dev v0", "ip route add default nhid 7"},
         "10.1.0.1",
         "0.0.0.0"},
        {"group: one gateway for each member's adapter",
         {"ip nexthop add id 7 via 10.1.0.1 dev v0", "ip nexthop add id 8 via 10.2.0.1 dev v2",
          "ip nexthop add id 9 group 7/8", "ip route add default nhid 9"},
         "10.1.0.1",
         "10.2.0.1"},
        {"a plain route with a lower metric still wins",
         {"ip nexthop add id 7 via 10.1.0.1 dev v0", "ip route add default nhid 7 metric 200",
          "ip route add default via 10.1.0.254 dev v0 metric 100"},
         "10.1.0.254",
         "0.0.0.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> setup = withPrivateFiles({
            "echo 0 > /proc/sys/net/ipv4/nexthop_compat_mode",
            "ip link add v0 index 10 type veth peer name v1 index 11",
            "ip link add v2 index 12 type veth peer name v3 index 13",
            "for i in v0 v1 v2 v3; do ip link set $i up || exit 1; done",
            "ip addr add 10.1.0.2/24 dev v0",
            "ip addr add 10.2.0.2/24 dev v2",
        });
        // The row's routes go after the setup, once the links and addresses they use exist.
        setup.insert(setup.end(), row.routes.begin(), row.routes.end());
        const auto result = wenlo::test::runInNetns(setup, callModule);
        EXPECT_TRUE(result.ok) << result.error;
        const json out = parseObject(result.output);
        EXPECT_EQ(integer(out, "rc"), NoError);
        // A name missing from the records reads as an empty string through operator[], so the
        // comparison fails instead of crashing.
        std::map<std::string, std::string> gateways;
        for (const json& r : out.value("records", json::array()))
            gateways[text(r, "name")] = text(r, "gateway");
        EXPECT_EQ(gateways["v0"], row.v0);
        EXPECT_EQ(gateways["v2"], row.v2);
    }
}

// Addresses changing on one adapter while another holds 2,000: the kernel marks many dumps as
// interrupted. A machine with adapters is never reported as having none, nor the quiet adapter
// without its addresses.
TEST(IphlpapiModule, AdaptersUnderChurn) {
    // All 2,000 addresses go in through one batch before the churn starts. With i / 250 and i %
    // 250 + 1 each address is distinct: i = 251 gives 10.20.1.2.
    ASSERT_TRUE(moduleLoaded());
    WENLO_NEED_NETNS();
    const std::vector<std::string> setup = withPrivateFiles({
        "ip link add a0 index 10 type veth peer name a1 index 11",
        "ip link add b0 index 20 type veth peer name b1 index 21",
        "for i in $(seq 0 1999); do echo \"addr add 10.20.$((i / 250)).$((i % 250 + 1))/32 dev a0\"; done | "
        "ip -batch -",
    });
    wenlo::test::NetnsOptions options;
    // Two minutes allow for adding 2,000 addresses and for 50 calls under churn.
    options.timeoutMs = 120000;
    const auto result = wenlo::test::runInNetns(
        setup,
        [] {
            // Adds and removes one address on b0 in a loop until stopped, so the kernel's address
            // dumps keep being interrupted.
            const int churn =
                wenlo::test::startBackground("while :; do for i in $(seq 500); do echo 'addr add 10.9.9.9/32 dev b0'; "
                                             "echo 'addr del 10.9.9.9/32 dev b0'; done | ip -batch -; done");
            std::vector<std::string> bad;
            // 256 KiB of storage, which the test expects to hold four records and 2,000 address
            // entries. Each call offers the full capacity, so the size call is skipped.
            std::vector<std::uint64_t> storage(1 << 15);
            // Stops early once three calls have failed, so the output stays short.
            for (int call = 0; call < 50 && bad.size() < 3; ++call) {
                std::uint32_t size = std::uint32_t(storage.size() * 8);
                const std::uint32_t rc = getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), &size);
                if (rc != NoError) {
                    bad.push_back("call " + std::to_string(call) + ": rc " + std::to_string(rc));
                    continue;
                }
                const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(storage.data());
                int records = 0, addresses = 0;
                // The caps of 16 and 4000 end the count even if a chain loops.
                for (const IP_ADAPTER_INFO* r = first; r && records < 16; r = r->Next)
                    ++records;
                for (const IP_ADDR_STRING* a = &first->IpAddressList; a && addresses < 4000; a = a->Next)
                    ++addresses;
                // Four records means the four veth ends with no loopback. a0 has the lowest index,
                // so it must be first, with every one of its addresses.
                if (records != 4 || std::strcmp(first->AdapterName, "a0") != 0 || addresses != 2000)
                    bad.push_back("call " + std::to_string(call) + ": " + std::to_string(records) + " records, " +
                                  std::to_string(addresses) + " addresses on the first");
            }
            wenlo::test::stopBackground(churn);
            // Empty output means every call came back whole.
            return joinLines(bad);
        },
        options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.output.empty()) << result.output;
}
