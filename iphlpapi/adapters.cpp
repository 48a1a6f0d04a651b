#include "iphlpapi/adapters.h"

#include "iphlpapi/nmbus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <arpa/inet.h>
#include <net/if.h> // before the linux/ headers, which define the same flags otherwise
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace wenlo::iphlpapi {

namespace {

using namespace wenlo::platform;

constexpr std::size_t DescriptionMax = MaxAdapterDescriptionLength + 3;
constexpr std::size_t NameMax = MaxAdapterNameLength + 3;
constexpr std::size_t SmallFileCap = 256 * 1024;
constexpr std::uint32_t Forever = 0xFFFFFFFFu;

/// Loopback is left out of the list.
bool IsAdapter(const rtnl::Link& link) {
    return !(link.flags & IFF_LOOPBACK) && link.type != ARPHRD_LOOPBACK;
}

/// Whether the kernel names the device under each link in its messages (IFLA_PARENT_DEV_NAME, Linux 5.16).
bool KernelNamesParentDevices() {
    static const bool names = [] {
        utsname system{};
        int major = 0, minor = 0;
        return uname(&system) == 0 && std::sscanf(system.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 16));
    }();
    return names;
}

/// Whether sysfs can know a driver or a wireless side of the link: only a link on a device has them.
/// A virtual link (veth, bridge, tun...) has no device, which a recent kernel says in the link's message.
bool MayHaveDevice(const rtnl::Link& link) {
    return !link.parentDevice.empty() || !KernelNamesParentDevices();
}

/// A folder opened once, when first needed, for questions about the entries in it.
class LazyFolder {
public:
    explicit LazyFolder(std::string path) : path_(std::move(path)) {}

    /// The open folder; negative when it cannot be opened.
    int Descriptor() {
        if (!opened_) {
            opened_ = true;
            fd_.Reset(open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        return fd_.Get();
    }

    std::optional<std::string> Read(const std::string& name, std::size_t maxBytes) {
        if (Descriptor() < 0)
            return std::nullopt;
        return ReadSmallFileAt(fd_.Get(), name, maxBytes);
    }

private:
    std::string path_;
    bool opened_ = false;
    UniqueFd fd_;
};

/// A link's own folder in sysfs (<sysClassNet>/<name>), opened once when first asked about, so that
/// each question walks a short path only.
class SysfsLink {
public:
    SysfsLink(const SourcePaths& paths, const std::string& name) : folder_(paths.sysClassNet + "/" + name) {}

    bool IsWireless() { return Has("wireless") || Has("phy80211"); }

    /// The name of the device's driver; empty when there is none.
    std::string Driver() {
        if (folder_.Descriptor() < 0)
            return {};
        char target[4096];
        const ssize_t n = readlinkat(folder_.Descriptor(), "device/driver", target, sizeof target - 1);
        if (n <= 0)
            return {};
        const std::string_view path(target, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }

private:
    bool Has(const char* entry) {
        struct stat st {};
        return folder_.Descriptor() >= 0 && fstatat(folder_.Descriptor(), entry, &st, 0) == 0;
    }

    LazyFolder folder_;
};

/// sysfs is asked only when given (a link on a device, with a name that stays inside the folder).
std::uint32_t AdapterType(const rtnl::Link& link, SysfsLink* sysfs) {
    switch (link.type) {
    case ARPHRD_ETHER:
        return sysfs && sysfs->IsWireless() ? IfTypeIeee80211 : IfTypeEthernet;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return IfTypeIeee80211;
    case ARPHRD_PPP:
        return IfTypePpp;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:
    case ARPHRD_VOID:
        return IfTypeTunnel;
    default:
        return IfTypeOther;
    }
}

/// Cuts text to at most max bytes without splitting a UTF-8 sequence.
std::string TruncateUtf8(std::string text, std::size_t max) {
    if (text.size() <= max)
        return text;
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

/// Dotted-decimal text of an address in network byte order, as inet_ntop writes it but without going
/// through printf (several of these per record).
void SetIp(IP_ADDRESS_STRING& out, std::uint32_t address) {
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    char* p = out.String;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *p++ = '.';
        const unsigned value = bytes[i];
        if (value >= 100)
            *p++ = static_cast<char>('0' + value / 100);
        if (value >= 10)
            *p++ = static_cast<char>('0' + value / 10 % 10);
        *p++ = static_cast<char>('0' + value % 10);
    }
    *p = '\0';
}

std::uint32_t MaskOf(std::uint8_t prefixLen) {
    return prefixLen == 0 ? 0 : htonl(prefixLen >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLen));
}

void SetEntry(IP_ADDR_STRING& entry, std::uint32_t address, std::uint32_t mask) {
    entry.Next = nullptr;
    SetIp(entry.IpAddress, address);
    SetIp(entry.IpMask, mask);
    entry.Context = 0;
}

/// Every adapter has one record with room for one address; each further address takes an entry after
/// the records.
std::uint32_t BufferSize(std::size_t adapters, std::size_t extraAddresses) {
    const std::size_t size = adapters * sizeof(IP_ADAPTER_INFO) + extraAddresses * sizeof(IP_ADDR_STRING);
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFFFFFFu));
}

void CopyText(char* out, std::size_t capacity, const std::string& text) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

std::int64_t MonotonicOffset(std::string_view text) {
    constexpr std::int64_t Largest = std::int64_t(1) << 40; // seconds; far beyond any offset the kernel takes
    while (!text.empty()) {
        std::string_view line = TakeLine(text);
        std::string_view fields[3];
        std::size_t count = 0;
        while (!line.empty()) {
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos)
                break;
            line.remove_prefix(start);
            const std::string_view field = line.substr(0, line.find_first_of(" \t"));
            if (count < 3)
                fields[count] = field;
            ++count;
            line.remove_prefix(field.size());
        }
        if (count != 3 || (fields[0] != "monotonic" && fields[0] != "1"))
            continue;
        const auto seconds = ParseNumber<std::int64_t>(fields[1]);
        const auto nanoseconds = ParseNumber<std::int64_t>(fields[2]);
        if (!seconds || !nanoseconds || *seconds > Largest || *seconds < -Largest || *nanoseconds < 0 ||
            *nanoseconds >= 1'000'000'000)
            return 0;
        return *seconds * 100 + *nanoseconds / 10'000'000;
    }
    return 0;
}

namespace {

/// The offset of this process's own time namespace's monotonic clock, in hundredths of a second. The
/// kernel shows the offsets of the namespace a process's children are made in, which is its own unless
/// it left that namespace for a new one without entering it: then its own is not known, and taken as 0.
/// The offsets of a namespace never change once a process is in it, so they are read once per namespace.
/// The namespace whose offset is known is held open, so that its name (its inode) cannot pass to another.
std::int64_t OwnMonotonicOffset() {
    static std::mutex mutex;
    static std::string known;
    static UniqueFd knownHeld;
    static std::int64_t knownOffset = 0;
    char own[64], children[64];
    const ssize_t a = readlink("/proc/self/ns/time", own, sizeof own);
    if (a <= 0)
        return 0; // a kernel without time namespaces
    const std::string_view name(own, static_cast<std::size_t>(a));
    std::lock_guard lock(mutex);
    // A namespace read about before: its offsets are known whatever namespace children are made in now.
    if (knownHeld.Valid() && known == name)
        return knownOffset;
    const ssize_t b = readlink("/proc/self/ns/time_for_children", children, sizeof children);
    if (a != b || std::memcmp(own, children, static_cast<std::size_t>(a)) != 0)
        return 0; // the case above
    const auto text = ReadSmallFile("/proc/self/timens_offsets", 4096);
    const std::int64_t offset = text ? MonotonicOffset(*text) : 0;
    UniqueFd held(open("/proc/self/ns/time", O_RDONLY | O_CLOEXEC));
    char check[64];
    // Kept only when the namespace held is the one read about.
    if (held.Valid() && readlink("/proc/self/ns/time", check, sizeof check) == a &&
        std::memcmp(check, own, static_cast<std::size_t>(a)) == 0) {
        knownHeld = std::move(held);
        known = name;
        knownOffset = offset;
    }
    return offset;
}

} // namespace

namespace {
std::atomic<std::int64_t> readingsAnchor{0}; ///< the boot time that readings of Now() keep
} // namespace

Clocks Clocks::Now() {
    timespec real{}, mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    // The kernel stamps addresses from jiffies, which do not advance while the machine sleeps, so the
    // monotonic clock is the one that matches them, once a time namespace's offset is taken off it.
    clock_gettime(CLOCK_MONOTONIC, &mono);
    constexpr std::int64_t Second = 1'000'000'000;
    Clocks clocks;
    clocks.realtimeNs_ = static_cast<std::int64_t>(real.tv_sec) * Second + real.tv_nsec;
    clocks.monotonicNs_ = static_cast<std::int64_t>(mono.tv_sec) * Second + mono.tv_nsec;
    clocks.realtime = real.tv_sec;
    clocks.pending_ = true;
    return clocks;
}

Clocks Clocks::Resolved() const {
    if (!pending_)
        return *this;
    return FromReading(realtimeNs_, monotonicNs_ - OwnMonotonicOffset() * 10'000'000, readingsAnchor);
}

Clocks Clocks::FromReading(std::int64_t realtimeNs, std::int64_t sinceBootNs, std::atomic<std::int64_t>& anchor) {
    auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    Clocks clocks;
    clocks.realtime = floorDiv(realtimeNs, 1'000'000'000);
    clocks.sinceBoot = floorDiv(sinceBootNs, 10'000'000);
    const std::int64_t measured = floorDiv(realtimeNs, 10'000'000) - clocks.sinceBoot;
    std::int64_t kept = anchor.load();
    if (kept == 0 || measured - kept > 100 || kept - measured > 100) {
        anchor.compare_exchange_strong(kept, measured);
        kept = measured;
    }
    clocks.bootTime = kept;
    return clocks;
}

std::int64_t Clocks::WallClockOf(std::uint32_t stamp) const {
    if (pending_)
        return Resolved().WallClockOf(stamp);
    // Both counters are 32-bit hundredths that wrap together; the difference is the age.
    const std::uint32_t age = static_cast<std::uint32_t>(sinceBoot) - stamp;
    const std::int64_t hundredths = bootTime + sinceBoot - static_cast<std::int64_t>(age);
    return hundredths / 100 - (hundredths % 100 < 0 ? 1 : 0);
}

std::string Describe(const std::string& name, const std::string& model, const std::string& driver,
                     const std::string& kind, const std::string& alias) {
    std::string text = name;
    const std::string& what = !model.empty() ? model : !driver.empty() ? driver : kind;
    if (!what.empty())
        text += " - " + what;
    if (!alias.empty())
        text += " (" + alias + ")";
    return TruncateUtf8(std::move(text), DescriptionMax);
}

std::vector<Adapter> CollectAdapters(const rtnl::Snapshot& snapshot, const SourcePaths& paths, const Clocks& clocks,
                                     BusQuery busQuery, int busBudgetMs) {
    std::vector<Adapter> adapters;
    // What the steps after the bus need of each adapter besides its record.
    struct Found {
        std::vector<std::uint32_t> addresses; ///< current IPv4 addresses, primary first
        const rtnl::Address* first = nullptr; ///< the first of them, for its time stamps
        std::optional<Lease> lease;
    };
    std::vector<Found> found;
    std::vector<std::string> askBus;
    // Shared by every adapter: each folder is opened or listed once.
    LazyFolder udevData(paths.udevData);
    LeaseFiles leaseFiles(paths, clocks.realtime);

    for (const rtnl::Link& link : snapshot.links) {
        if (!IsAdapter(link))
            continue;
        const bool safe = SafeName(link.name);
        std::optional<SysfsLink> sysfs;
        if (safe && MayHaveDevice(link))
            sysfs.emplace(paths, link.name);
        SysfsLink* device = sysfs ? &*sysfs : nullptr;
        Adapter adapter;
        adapter.index = link.index;
        adapter.name = TruncateUtf8(link.name, NameMax);
        adapter.type = AdapterType(link, device);
        adapter.hardware.assign(link.hardware.begin(),
                                link.hardware.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(link.hardware.size(), MaxAdapterAddressLength)));

        std::string model;
        if (auto udev = udevData.Read("n" + std::to_string(link.index), SmallFileCap))
            model = ParseUdevModel(*udev);
        const std::string driver = model.empty() && device ? device->Driver() : std::string();
        adapter.description = Describe(link.name, model, driver, link.kind, link.alias);

        std::vector<const rtnl::Address*> own;
        for (const rtnl::Address& address : snapshot.addresses)
            if (address.index == link.index)
                own.push_back(&address);
        std::stable_partition(own.begin(), own.end(), [](const rtnl::Address* a) { return !a->Secondary(); });
        Found each;
        for (const rtnl::Address* address : own) {
            adapter.addresses.emplace_back(address->address, address->prefixLen);
            each.addresses.push_back(address->address);
        }
        each.first = own.empty() ? nullptr : own.front();

        const rtnl::Route* route = rtnl::PreferredDefaultRoute(snapshot.routes, link.index);
        if (route)
            adapter.gateway = route->gateway;

        each.lease = leaseFiles.Find(link.index, link.name, each.addresses);
        const bool dynamic = each.first && !each.first->Permanent();
        adapter.dhcp = dynamic || (route && route->protocol == RTPROT_DHCP);
        if ((adapter.dhcp || each.lease) && (!each.lease || each.lease->networkManager) && each.first)
            askBus.push_back(link.name);

        adapters.push_back(std::move(adapter));
        found.push_back(std::move(each));
    }

    if (busQuery == BusQuery::Ask && !askBus.empty()) {
        const auto fromBus = NetworkManagerLeases(askBus, busBudgetMs);
        for (std::size_t i = 0; i < adapters.size(); ++i) {
            // NetworkManager's answer stands for its own files: what it holds, or no lease (a file it left).
            const auto it = fromBus.find(adapters[i].name);
            std::optional<Lease>& lease = found[i].lease;
            if (it == fromBus.end() || (lease && !lease->networkManager))
                continue;
            if (it->second && AcceptableLease(*it->second, found[i].addresses))
                lease = it->second;
            else
                lease.reset();
        }
    }

    std::optional<std::vector<std::uint32_t>> sambaWins;
    std::optional<Clocks> stamps; // the stamps' clock, once an address's stamp is asked for
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        Adapter& adapter = adapters[i];
        const std::optional<Lease>& lease = found[i].lease;
        const rtnl::Address* address = found[i].first;
        adapter.dhcp = adapter.dhcp || lease.has_value();
        if (lease) {
            adapter.dhcpServer = lease->server;
            adapter.wins = lease->wins;
            adapter.leaseExpires = lease->expires.value_or(0);
            adapter.leaseObtained = LeaseObtained(*lease).value_or(0);
        }
        if (adapter.dhcp && address && address->hasCacheInfo) {
            if (adapter.leaseObtained == 0)
                adapter.leaseObtained =
                    (stamps ? *stamps : *(stamps = clocks.Resolved())).WallClockOf(address->updated);
            if (adapter.leaseExpires == 0 && !address->Permanent() && address->validLft != Forever)
                adapter.leaseExpires = clocks.realtime + address->validLft;
        }
        if (adapter.wins.empty()) {
            if (!sambaWins) {
                auto text = ReadSmallFile(paths.sambaConfig, SmallFileCap);
                sambaWins = text ? ParseSambaWins(*text) : std::vector<std::uint32_t>{};
            }
            adapter.wins = *sambaWins;
        }
    }
    return adapters;
}

std::uint32_t RequiredSize(const std::vector<Adapter>& adapters) {
    std::size_t extra = 0;
    for (const Adapter& adapter : adapters)
        if (adapter.addresses.size() > 1)
            extra += adapter.addresses.size() - 1;
    return BufferSize(adapters.size(), extra);
}

std::uint32_t RequiredSize(const rtnl::Snapshot& snapshot) {
    std::vector<int> listed;
    for (const rtnl::Link& link : snapshot.links)
        if (IsAdapter(link))
            listed.push_back(link.index);
    std::sort(listed.begin(), listed.end());
    std::vector<std::size_t> addresses(listed.size());
    for (const rtnl::Address& address : snapshot.addresses) {
        const auto it = std::lower_bound(listed.begin(), listed.end(), address.index);
        if (it != listed.end() && *it == address.index)
            ++addresses[static_cast<std::size_t>(it - listed.begin())];
    }
    std::size_t extra = 0;
    for (std::size_t count : addresses)
        if (count > 1)
            extra += count - 1;
    return BufferSize(listed.size(), extra);
}

void WriteAdapters(const std::vector<Adapter>& adapters, IP_ADAPTER_INFO* buffer) {
    std::memset(static_cast<void*>(buffer), 0, RequiredSize(adapters));
    // Records first, one after another; the extra address entries after the last record.
    auto* extra = reinterpret_cast<IP_ADDR_STRING*>(buffer + adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const Adapter& adapter = adapters[i];
        IP_ADAPTER_INFO& record = buffer[i];
        record.Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
        record.ComboIndex = static_cast<std::uint32_t>(adapter.index);
        record.Index = static_cast<std::uint32_t>(adapter.index);
        CopyText(record.AdapterName, sizeof record.AdapterName, adapter.name);
        CopyText(record.Description, sizeof record.Description, adapter.description);
        record.AddressLength = static_cast<std::uint32_t>(adapter.hardware.size());
        std::copy(adapter.hardware.begin(), adapter.hardware.end(), record.Address);
        record.Type = adapter.type;
        record.DhcpEnabled = adapter.dhcp ? 1 : 0;
        record.CurrentIpAddress = nullptr;

        if (adapter.addresses.empty()) {
            SetEntry(record.IpAddressList, 0, 0);
        } else {
            IP_ADDR_STRING* previous = &record.IpAddressList;
            SetEntry(record.IpAddressList, adapter.addresses[0].first, MaskOf(adapter.addresses[0].second));
            for (std::size_t a = 1; a < adapter.addresses.size(); ++a) {
                IP_ADDR_STRING* entry = extra++;
                SetEntry(*entry, adapter.addresses[a].first, MaskOf(adapter.addresses[a].second));
                previous->Next = entry;
                previous = entry;
            }
        }
        SetEntry(record.GatewayList, adapter.gateway, 0);
        SetEntry(record.DhcpServer, adapter.dhcpServer, 0);
        record.HaveWins = adapter.wins.empty() ? 0 : 1;
        SetEntry(record.PrimaryWinsServer, adapter.wins.empty() ? 0 : adapter.wins[0], 0);
        SetEntry(record.SecondaryWinsServer, adapter.wins.size() > 1 ? adapter.wins[1] : 0, 0);
        record.LeaseObtained = static_cast<lease_time_t>(adapter.leaseObtained);
        record.LeaseExpires = static_cast<lease_time_t>(adapter.leaseExpires);
    }
}

} // namespace wenlo::iphlpapi
