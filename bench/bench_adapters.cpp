// The adapter listing of our IP Helper module (size query, then fill) against the simplest listing a
// tool would do itself: getifaddrs() and /proc/net/route. On this machine, and, when run as root, in a
// private network namespace with 32 veth adapters that the benchmark makes itself.

#include "bench/summary.h"
#include "platform/iphlpapi.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sched.h>
#include <unistd.h>

namespace {

using wenlo::platform::GetAdaptersInfoFn;
using wenlo::platform::IP_ADAPTER_INFO;

constexpr int kNamespaceAdapters = 32;

GetAdaptersInfoFn getAdaptersInfo = nullptr;
int hostNamespace = -1;
int benchNamespace = -1;
std::string namespaceSkipReason = "not set up";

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

void enter(int ns) {
    if (setns(ns, CLONE_NEWNET) != 0) {
        std::perror("setns");
        std::abort();
    }
}

/// Makes a network namespace with kNamespaceAdapters veth interfaces (in pairs), each up with an
/// address, and a default route; leaves this thread in the host's namespace again.
void setUpNamespace() {
    if (geteuid() != 0) {
        namespaceSkipReason = "needs root to make a network namespace";
        return;
    }
    hostNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (hostNamespace < 0 || unshare(CLONE_NEWNET) != 0) {
        namespaceSkipReason = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return;
    }
    std::string commands = "link set lo up\n";
    for (int pair = 0; pair < kNamespaceAdapters / 2; ++pair) {
        const std::string a = "bv" + std::to_string(pair) + "a", b = "bv" + std::to_string(pair) + "b";
        const std::string net = "10.77." + std::to_string(pair) + ".";
        commands += "link add " + a + " type veth peer name " + b + "\n";
        commands += "addr add " + net + "1/24 dev " + a + "\n";
        commands += "addr add " + net + "2/24 dev " + b + "\n";
        commands += "link set " + a + " up\nlink set " + b + " up\n";
    }
    commands += "route add default via 10.77.0.2\n";
    bool ok = false;
    if (FILE* ip = popen("ip -batch - 2>&1", "w")) {
        std::fputs(commands.c_str(), ip);
        ok = pclose(ip) == 0;
    }
    if (ok) {
        benchNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        namespaceSkipReason.clear();
    } else {
        namespaceSkipReason = "ip could not set up the namespace's veth adapters";
    }
    enter(hostNamespace);
}

template <int (*List)()> void runListing(benchmark::State& state, bool inNamespace) {
    if (!getAdaptersInfo) {
        state.SkipWithError("the module or its GetAdaptersInfo could not be loaded");
        return;
    }
    if (inNamespace && benchNamespace < 0) {
        state.SkipWithError(namespaceSkipReason.c_str());
        return;
    }
    if (inNamespace)
        enter(benchNamespace);
    int found = 0;
    for (auto _ : state) {
        found = List();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    if (inNamespace)
        enter(hostNamespace);
}

void ModuleHost(benchmark::State& s) {
    runListing<listWithModule>(s, false);
}
void BaselineHost(benchmark::State& s) {
    runListing<listBaseline>(s, false);
}
void ModuleNetns(benchmark::State& s) {
    runListing<listWithModule>(s, true);
}
void BaselineNetns(benchmark::State& s) {
    runListing<listBaseline>(s, true);
}

BENCHMARK(ModuleHost)->Name("adapters/module/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineHost)->Name("adapters/baseline/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(ModuleNetns)->Name("adapters/module/netns32")->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineNetns)->Name("adapters/baseline/netns32")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (void* module = dlopen(WENLO_IPHLPAPI_MODULE, RTLD_NOW | RTLD_LOCAL))
        getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo"));
    else
        std::fprintf(stderr, "cannot load %s: %s\n", WENLO_IPHLPAPI_MODULE, dlerror());
    setUpNamespace();
    if (!namespaceSkipReason.empty())
        std::fprintf(stderr, "namespace case skipped: %s\n", namespaceSkipReason.c_str());

    wenlo::bench::ResultRecorder results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();

    wenlo::bench::Summary summary(results);
    summary.ratio("adapter listing, this machine", "adapters/module/host", "adapters/baseline/host", 2.0);
    summary.ratio("adapter listing, 32 veth adapters", "adapters/module/netns32", "adapters/baseline/netns32", 2.0);
    summary.print();
    return 0;
}
