#pragma once
// Building the adapter list of GetAdaptersInfo from the kernel's state and the local lease files,
// and laying it out in the caller's buffer.

#include "iphlpapi/sources.h"
#include "platform/iphlpapi.h"
#include "platform/posix/rtnl.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo::iphlpapi {

/// One adapter as plain values; addresses in network byte order.
struct Adapter {
    int index = 0;
    std::string name;
    std::string description;
    std::uint32_t type = platform::IfTypeOther;
    std::vector<std::uint8_t> hardware;                            ///< at most MaxAdapterAddressLength bytes
    std::vector<std::pair<std::uint32_t, std::uint8_t>> addresses; ///< address and prefix length, primary first
    std::uint32_t gateway = 0;
    bool dhcp = false;
    std::uint32_t dhcpServer = 0;
    std::vector<std::uint32_t> wins; ///< primary, then secondary
    std::int64_t leaseObtained = 0;  ///< seconds since the epoch; 0 = unknown
    std::int64_t leaseExpires = 0;
};

/// Clock readings for turning the kernel's since-boot stamps into wall-clock time.
struct Clocks {
    std::int64_t realtime = 0;  ///< seconds since the epoch
    std::int64_t sinceBoot = 0; ///< hundredths of a second on the clock the kernel's address stamps use
    std::int64_t bootTime = 0;  ///< the wall-clock time the stamps count from, hundredths of a second since the epoch
    /// The kernel's stamps count from boot whatever time namespace reads them, while the monotonic
    /// clock of a time namespace runs by an offset of its own; that offset is taken off. Finding the offset
    /// costs a system call, which a listing whose leases all tell their times does not need: the stamps'
    /// clock of a reading is worked out when first asked for (WallClockOf, Resolved).
    static Clocks Now();
    /// These clocks with the stamps' clock worked out (the same clocks when it is already).
    Clocks Resolved() const;
    /// The clocks of one reading, in nanoseconds (the wall clock, and the stamps' clock with the offset
    /// taken off). Two readings never find quite the same boot time (they truncate differently), which would
    /// move a stamp's second back and forth between listings: the boot time an earlier reading found (held
    /// in anchor; 0 for none) is kept while this reading's is within a second of it, and replaced otherwise
    /// (the wall clock was set, or the machine slept).
    static Clocks FromReading(std::int64_t realtimeNs, std::int64_t sinceBootNs, std::atomic<std::int64_t>& anchor);
    /// The wall-clock second of a kernel stamp (hundredths of a second since boot, 32 bits that wrap).
    std::int64_t WallClockOf(std::uint32_t stamp) const;

private:
    bool pending_ = false;         ///< a reading of Now() whose stamps' clock is not worked out yet
    std::int64_t realtimeNs_ = 0;  ///< that reading's wall clock
    std::int64_t monotonicNs_ = 0; ///< and its monotonic clock, with the namespace's offset still in it
};

/// The offset of a time namespace's monotonic clock, in hundredths of a second, from the text of
/// /proc/<pid>/timens_offsets ("monotonic <seconds> <nanoseconds>" lines; the clock's number, 1, in
/// place of its name on the first kernels that had them). 0 when the text names none.
std::int64_t MonotonicOffset(std::string_view timensOffsets);

/// Whether to ask NetworkManager over the system bus for interfaces on DHCP without a lease file, or whose
/// lease file holds only part of the lease.
enum class BusQuery { Ask, Skip };

/// How long one listing waits for the system bus at most, connecting included: a bus that does not answer
/// costs the list this much and no more.
inline constexpr int BusBudgetMs = 200;

/// The adapters of a snapshot (loopback left out), in interface-index order.
std::vector<Adapter> CollectAdapters(const rtnl::Snapshot& snapshot, const SourcePaths& paths, const Clocks& clocks,
                                     BusQuery bus = BusQuery::Ask, int busBudgetMs = BusBudgetMs);

/// The adapter's Description text: the name, then the hardware model (udev), else the driver, else the
/// kind of link, then the alias in parentheses. At most MaxAdapterDescriptionLength + 3 bytes.
std::string Describe(const std::string& name, const std::string& model, const std::string& driver,
                     const std::string& kind, const std::string& alias);

/// Bytes GetAdaptersInfo needs for these adapters.
std::uint32_t RequiredSize(const std::vector<Adapter>& adapters);

/// Bytes GetAdaptersInfo needs for the adapters CollectAdapters makes of this snapshot, from its links
/// and addresses alone (no file is read and no route needed).
std::uint32_t RequiredSize(const rtnl::Snapshot& snapshot);

/// Writes the records into buffer (at least RequiredSize bytes, aligned for IP_ADAPTER_INFO).
void WriteAdapters(const std::vector<Adapter>& adapters, platform::IP_ADAPTER_INFO* buffer);

} // namespace wenlo::iphlpapi
