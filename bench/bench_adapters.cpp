// The adapter listing of our IP Helper module (size query, then fill) against the simplest listing a
// tool would do itself: getifaddrs() and /proc/net/route. Run as root, in two fixed worlds the benchmark
// makes itself, each a private network namespace (3 adapters, 32 adapters) with a private mount namespace
// whose lease folders hold a lease for each adapter, in the kinds of file the module reads (those of
// systemd-networkd, dhclient on Debian and Fedora, NetworkManager's two clients, dhcpcd), besides files of
// interfaces the world does not have (every kind in each world). The two listings run in interleaved pairs
// and are compared by processor time.
// In the same worlds, the host lookup of the own name: the kernel's interfaces, addresses and routes and its
// answer to which source address it would use for a public destination, against the same lookup without
// that question (the answer the program gave before it asked).

#include "bench/summary.h"
#include "platform/iphlpapi.h"
#include "platform/posix/rtnl.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using wenlo::platform::GetAdaptersInfoFn;
using wenlo::platform::IP_ADAPTER_INFO;

constexpr int Rounds = 15;           ///< pairs of each world
constexpr double RoundSeconds = 0.1; ///< least time of each benchmark of a pair

GetAdaptersInfoFn getAdaptersInfo = nullptr;
/// A world's network and mount namespaces.
struct World {
    int net = -1;
    int mount = -1;
};
World host;
World small; ///< 3 adapters
World large; ///< 32 adapters
std::string worldSkipReason = "not set up";

/// What the program does: a one-record buffer to learn the size, then a buffer of that size.
/// Returns the records listed.
int listWithModule() {
    std::uint32_t size = sizeof(IP_ADAPTER_INFO);
    void* buffer = std::malloc(size);
    getAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(buffer), &size);
    std::free(buffer);
    buffer = std::malloc(size);
    int records = 0;
    if (getAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(buffer), &size) == wenlo::platform::NoError)
        for (auto* a = static_cast<const IP_ADAPTER_INFO*>(buffer); a; a = a->Next)
            ++records;
    std::free(buffer);
    return records;
}

/// One listing as above; the records that carry a DHCP server, which only a lease file gives here.
int leasesListed() {
    std::uint32_t size = 0;
    getAdaptersInfo(nullptr, &size);
    std::vector<std::uint64_t> buffer(size / 8 + 1);
    int leases = 0;
    if (getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size) == wenlo::platform::NoError)
        for (auto* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next)
            leases += std::strcmp(a->DhcpServer.IpAddress.String, "0.0.0.0") != 0;
    return leases;
}

/// Interfaces with their IPv4 addresses from getifaddrs(), gateways from /proc/net/route.
/// Returns the IPv4 entries plus the default routes seen.
int listBaseline() {
    int found = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a; a = a->ifa_next)
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
                ++found;
        freeifaddrs(list);
    }
    if (FILE* routes = std::fopen("/proc/net/route", "re")) {
        char line[256];
        char name[64];
        unsigned destination = 0, gateway = 0;
        while (std::fgets(line, sizeof line, routes))
            if (std::sscanf(line, "%63s %x %x", name, &destination, &gateway) == 3 && destination == 0)
                ++found;
        std::fclose(routes);
    }
    return found;
}

void enter(const World& world) {
    if (setns(world.net, CLONE_NEWNET) != 0 || setns(world.mount, CLONE_NEWNS) != 0) {
        std::perror("setns");
        std::abort();
    }
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "we");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

/// One adapter of the world and the kind of lease file that names it.
struct Adapter {
    std::string name;
    int index;
    std::string address; ///< its IPv4 address, which its lease leases
    int kind; ///< 0 networkd, 1 dhclient's own file, 2 dhclient's shared file, 3 and 4 NetworkManager's, 5 dhcpcd,
              ///< 6 dhclient's own file on Fedora
};

std::string dhclientBlock(const Adapter& a, bool named) {
    return std::string("lease {\n") + (named ? "  interface \"" + a.name + "\";\n" : "") + "  fixed-address " +
           a.address +
           ";\n  option subnet-mask 255.255.255.0;\n"
           "  option routers 10.0.0.1;\n  option dhcp-lease-time 86400;\n"
           "  option dhcp-server-identifier 10.0.0.1;\n  option netbios-name-servers 10.0.0.2, 10.0.0.3;\n"
           "  renew 3 2030/01/02 03:04:05;\n  rebind 3 2030/01/02 13:04:05;\n  expire 4 2030/01/03 03:04:05;\n}\n";
}

/// dhcpcd's lease: the server's DHCPACK as sent (BOOTP header, magic cookie, options).
std::string dhcpcdLease(const Adapter& a) {
    std::string message(240, '\0');
    message[0] = 2;
    unsigned char address[4];
    std::sscanf(a.address.c_str(), "%hhu.%hhu.%hhu.%hhu", &address[0], &address[1], &address[2], &address[3]);
    message.replace(16, 4, reinterpret_cast<const char*>(address), 4);
    message.replace(236, 4, "\x63\x82\x53\x63");
    const unsigned char options[] = {53, 1,  5, 54, 4, 10, 0, 0, 1, 51, 4, 0,   1,   0x51, 0x80, 44,
                                     8,  10, 0, 0,  2, 10, 0, 0, 3, 1,  4, 255, 255, 255,  0,    255};
    return message.append(reinterpret_cast<const char*>(options), sizeof options);
}

/// NetworkManager's own client writes the address alone (1.42); the rest is on the bus.
std::string internalLease(const Adapter& a) {
    return "# This is private data. Do not parse.\nADDRESS=" + a.address + "\n";
}

std::string networkdLease(const Adapter& a) {
    return "# This is private data. Do not parse.\nADDRESS=" + a.address +
           "\nNETMASK=255.255.255.0\nROUTER=10.0.0.1\nSERVER_ADDRESS=10.0.0.1\nLIFETIME=86400\nT1=43200\n"
           "T2=75600\nDNS=10.0.0.53\nCLIENTID=ff00112233000100012b3c4d5e\n";
}

/// The lease files of the adapters, among files of interfaces the world does not have: a file of every kind.
bool writeLeases(const std::vector<Adapter>& adapters) {
    const std::string networkd = "/run/systemd/netif/leases", dhcp = "/var/lib/dhcp", nm = "/var/lib/NetworkManager",
                      dhcpcd = "/var/lib/dhcpcd", fedora = "/var/lib/dhclient";
    if (std::system(("mkdir -p " + networkd + " " + dhcp + " " + nm + " " + dhcpcd + " " + fedora).c_str()) != 0)
        return false;
    const std::string uuid = "-1f6b3c1e-2a4d-4c55-9e1a-7d0c3b2a1f0";
    std::string shared = "default-duid \"\\000\\001\\000\\001\";\n" + dhclientBlock({"eth8", 0, "192.0.2.8", 2}, true);
    bool ok =
        writeFile(networkd + "/999", networkdLease({"gone", 999, "192.0.2.9", 0})) &&
        writeFile(dhcp + "/dhclient.eth9.leases", dhclientBlock({"eth9", 0, "192.0.2.10", 1}, false)) &&
        writeFile(nm + "/NetworkManager.state", "[main]\nNetworkingEnabled=true\nWirelessEnabled=true\n") &&
        writeFile(nm + "/timestamps", "[timestamps]\n") && writeFile(nm + "/seen-bssids", "[seen-bssids]\n") &&
        writeFile(nm + "/dhclient" + uuid + "9-wlan6.lease", dhclientBlock({"wlan6", 0, "192.0.2.12", 3}, false)) &&
        writeFile(nm + "/internal" + uuid + "9-wlan7.lease", internalLease({"wlan7", 0, "192.0.2.11", 4})) &&
        writeFile(dhcpcd + "/wlan8.lease", dhcpcdLease({"wlan8", 0, "192.0.2.13", 5})) &&
        writeFile(dhcpcd + "/duid", "00:01:00:01:2b:3c:4d:5e:02:00:00:00:00:01\n") &&
        writeFile(fedora + "/dhclient-eth7.leases", dhclientBlock({"eth7", 0, "192.0.2.14", 6}, false));
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const Adapter& a = adapters[i];
        const std::string id = uuid + std::to_string(i % 10);
        switch (a.kind) {
        case 0:
            ok = ok && writeFile(networkd + "/" + std::to_string(a.index), networkdLease(a));
            break;
        case 1:
            ok = ok && writeFile(dhcp + "/dhclient." + a.name + ".leases", dhclientBlock(a, false));
            break;
        case 2:
            shared += dhclientBlock(a, true);
            break;
        case 3:
            ok = ok && writeFile(nm + "/dhclient" + id + "-" + a.name + ".lease", dhclientBlock(a, false));
            break;
        case 4:
            ok = ok && writeFile(nm + "/internal" + id + "-" + a.name + ".lease", internalLease(a));
            break;
        case 5:
            ok = ok && writeFile(dhcpcd + "/" + a.name + ".lease", dhcpcdLease(a));
            break;
        default:
            ok = ok && writeFile(fedora + "/dhclient-" + a.name + ".leases", dhclientBlock(a, false));
            break;
        }
    }
    return ok && writeFile(dhcp + "/dhclient.leases", shared);
}

/// A world: new network and mount namespaces, the mounts private, with empty /run and /var/lib (and
/// /etc/samba when there is one), so that nothing of the machine's lease files, udev database or system
/// bus is seen; ip's commands make its adapters, and the adapters' lease files are written. This thread
/// is back in the host's namespaces afterwards. A reason when it could not be made.
std::string makeWorld(World& world, const std::string& commands, const std::vector<Adapter>& adapters) {
    struct stat st {};
    std::string failed;
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, nullptr) != 0 || mount("tmpfs", "/var/lib", "tmpfs", 0, nullptr) != 0 ||
        (stat("/etc/samba", &st) == 0 && mount("tmpfs", "/etc/samba", "tmpfs", 0, nullptr) != 0))
        failed = std::string("cannot make private namespaces: ") + std::strerror(errno);
    else if (!writeLeases(adapters))
        failed = "cannot write the lease files";
    if (failed.empty()) {
        bool ok = false;
        if (FILE* ip = popen("ip -batch - 2>&1", "w")) {
            std::fputs(commands.c_str(), ip);
            ok = pclose(ip) == 0;
        }
        world.net = ok ? open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC) : -1;
        world.mount = ok ? open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC) : -1;
        if (world.net < 0 || world.mount < 0)
            failed = "ip could not set up the adapters";
    }
    enter(host);
    return failed;
}

void setUpWorlds() {
    if (geteuid() != 0) {
        worldSkipReason = "needs root to make namespaces";
        return;
    }
    host.net = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    host.mount = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (host.net < 0 || host.mount < 0) {
        worldSkipReason = "cannot open this process's namespaces";
        return;
    }

    const std::vector<Adapter> three = {
        {"lan0", 10, "10.60.0.1", 0}, {"lan1", 11, "10.60.0.2", 4}, {"br0", 12, "10.60.1.1", 2}};
    std::string commands = "link set lo up\nlink add lan0 index 10 type veth peer name lan1 index 11\n"
                           "link add br0 index 12 type bridge\n";
    for (const Adapter& a : three)
        commands += "addr add " + a.address + "/24 dev " + a.name + "\nlink set " + a.name + " up\n";
    commands += "route add default via 10.60.0.254\n";
    worldSkipReason = makeWorld(small, commands, three);
    if (!worldSkipReason.empty())
        return;

    std::vector<Adapter> thirtyTwo;
    commands = "link set lo up\n";
    for (int pair = 0; pair < 16; ++pair) {
        const Adapter a{"bv" + std::to_string(pair) + "a", 100 + 2 * pair, "10.77." + std::to_string(pair) + ".1",
                        (2 * pair) % 7};
        const Adapter b{"bv" + std::to_string(pair) + "b", 101 + 2 * pair, "10.77." + std::to_string(pair) + ".2",
                        (2 * pair + 1) % 7};
        commands += "link add " + a.name + " index " + std::to_string(a.index) + " type veth peer name " + b.name +
                    " index " + std::to_string(b.index) + "\n";
        for (const Adapter& x : {a, b}) {
            commands += "addr add " + x.address + "/24 dev " + x.name + "\nlink set " + x.name + " up\n";
            thirtyTwo.push_back(x);
        }
    }
    commands += "route add default via 10.77.0.254\n";
    worldSkipReason = makeWorld(large, commands, thirtyTwo);
}

/// Runs Count in the world; counts what it found and, for a listing, the leases it listed there.
template <int (*Count)()> void runInWorld(benchmark::State& state, const World* world, bool listing) {
    if (!worldSkipReason.empty()) {
        state.SkipWithError(worldSkipReason.c_str());
        return;
    }
    enter(*world);
    int found = 0;
    for (auto _ : state) {
        found = Count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    if (listing)
        state.counters["leases"] = leasesListed();
    enter(host);
}

template <int (*List)()> void runListing(benchmark::State& state, const World* world) {
    if (!getAdaptersInfo) {
        state.SkipWithError("the module or its GetAdaptersInfo could not be loaded");
        return;
    }
    runInWorld<List>(state, world, true);
}

/// The host's own addresses as the program looks them up; their number.
int lookUpWithRoute() {
    return static_cast<int>(wenlo::rtnl::HostAddresses().size());
}

/// The same from the interfaces and route tables alone, without asking the kernel for its route.
int lookUpInterfacesOnly() {
    return static_cast<int>(wenlo::rtnl::OrderHostAddresses(wenlo::rtnl::ReadSnapshot()).size());
}

template <int (*LookUp)()> void runLookup(benchmark::State& state, const World* world) {
    runInWorld<LookUp>(state, world, false);
}

/// Registers the pairs: module, then baseline, round by round, in both worlds; then the host lookups.
void registerPairs() {
    for (int round = 1; round <= Rounds; ++round)
        for (const auto& [name, world] : {std::pair{"netns3", &small}, std::pair{"netns32", &large}}) {
            const std::string suffix = std::string(name) + "/" + std::to_string(round);
            benchmark::RegisterBenchmark(("adapters/module/" + suffix).c_str(),
                                         [world = world](benchmark::State& s) { runListing<listWithModule>(s, world); })
                ->MinTime(RoundSeconds)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("adapters/baseline/" + suffix).c_str(),
                                         [world = world](benchmark::State& s) { runListing<listBaseline>(s, world); })
                ->MinTime(RoundSeconds)
                ->Unit(benchmark::kMicrosecond);
        }
    for (int round = 1; round <= Rounds; ++round)
        for (const auto& [name, world] : {std::pair{"netns3", &small}, std::pair{"netns32", &large}}) {
            const std::string suffix = std::string(name) + "/" + std::to_string(round);
            benchmark::RegisterBenchmark(("hostlookup/route/" + suffix).c_str(),
                                         [world = world](benchmark::State& s) { runLookup<lookUpWithRoute>(s, world); })
                ->MinTime(RoundSeconds)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(
                ("hostlookup/interfaces/" + suffix).c_str(),
                [world = world](benchmark::State& s) { runLookup<lookUpInterfacesOnly>(s, world); })
                ->MinTime(RoundSeconds)
                ->Unit(benchmark::kMicrosecond);
        }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (void* module = dlopen(WENLO_IPHLPAPI_MODULE, RTLD_NOW | RTLD_LOCAL))
        getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo"));
    else
        std::fprintf(stderr, "cannot load %s: %s\n", WENLO_IPHLPAPI_MODULE, dlerror());
    setUpWorlds();
    if (!worldSkipReason.empty())
        std::fprintf(stderr, "listings skipped: %s\n", worldSkipReason.c_str());
    registerPairs();

    wenlo::bench::ResultRecorder results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();

    wenlo::bench::Summary summary(results);
    summary.pairs("adapter listing, 3 adapters", "adapters/module/netns3", "adapters/baseline/netns3", Rounds, 1.5);
    summary.pairs("adapter listing, 32 adapters", "adapters/module/netns32", "adapters/baseline/netns32", Rounds, 1.5);
    summary.pairs("host lookup with the kernel's route, 3 adapters", "hostlookup/route/netns3",
                  "hostlookup/interfaces/netns3", Rounds, 1.2);
    summary.pairs("host lookup with the kernel's route, 32 adapters", "hostlookup/route/netns32",
                  "hostlookup/interfaces/netns32", Rounds, 1.2);
    summary.print();
    return 0;
}
