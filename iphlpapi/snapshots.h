#pragma once
// The kernel's tables for the two calls of one check (the size, then the records): read once, for the size
// call, and kept for the records call if it follows soon and nothing changed in between.

#include "iphlpapi/adapters.h"
#include "platform/posix/rtnl.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace wenlo::iphlpapi {

/// What the module reads of the machine's clocks at one moment.
struct ClockReading {
    std::chrono::steady_clock::time_point steady; ///< the monotonic clock, which the reuse window is measured on
    std::chrono::nanoseconds wallAhead{0};        ///< the wall clock minus the monotonic clock (moves when it is set)
};

/// Clocks of a test's own for a KernelStates, which it can move.
class ModuleClock {
public:
    virtual ~ModuleClock() = default;
    virtual ClockReading Read() const = 0;
    /// The clocks for the stamps of a reading of the kernel, read once it is done (Clocks::Now on the machine).
    virtual Clocks StampClocks() const = 0;
};

/// The kernel's tables and the clocks read with them (an address's remaining lifetime counts from then).
struct KernelState {
    rtnl::Snapshot snapshot;
    Clocks clocks;
    ClockReading readAt;    ///< when the reading began
    std::uint64_t read = 0; ///< which reading it is, for KernelStates::Keep
};

/// How long a kept snapshot may serve a later call: long enough for a caller to allocate the buffer the
/// size call asked for, short against the program's re-check period.
inline constexpr std::chrono::milliseconds SnapshotReuseWindow{1000};

/// How far the wall clock may move against the monotonic clock before a kept snapshot no longer serves (a
/// wall clock set by hand or by NTP, or a resume): the lease times worked out from its clocks would be off by
/// the step. The boot time of Clocks tolerates as much.
inline constexpr std::chrono::milliseconds WallClockStepLimit{1000};

/// The kernel readings of one process, kept between a size call and the records call after it. The module
/// has one (AcquireKernelState, KeepKernelState) on the machine's clocks; a test makes its own on a clock of
/// its own.
class KernelStates {
public:
    /// On clock, which must outlive the object; null: the machine's clocks (read without a virtual call, which
    /// a sanitizer's type check could not vouch for in a process out of descriptors).
    explicit KernelStates(const ModuleClock* clock = nullptr);
    ~KernelStates();
    KernelStates(const KernelStates&) = delete;
    KernelStates& operator=(const KernelStates&) = delete;

    /// The kernel's state for one call: the state kept by Keep (each keeping serves one call) when it was
    /// read no longer than SnapshotReuseWindow ago, by this process (not a parent it was forked from), in the
    /// calling thread's network namespace, the wall clock has not been set since (WallClockStepLimit), and the
    /// kernel has announced no change of its links, IPv4 addresses, IPv4 routes or nexthop objects since;
    /// otherwise a new reading. Nothing when the kernel cannot be asked; error then tells why the socket could
    /// not be made (an errno value), 0 when it was. Thread-safe.
    std::optional<KernelState> Acquire(int* error = nullptr);

    /// Keeps state, which Acquire gave, for the next call (after a size call). Dropped when another reading
    /// came in between.
    void Keep(KernelState state);

    struct Slot;

private:
    const ModuleClock* clock_;
    std::mutex mutex_;
    /// The process's slot between calls. A call takes it out while it works; a call on another thread
    /// meanwhile makes a slot of its own, which stays only if the first one is not back by then.
    std::unique_ptr<Slot> idle_;
    std::uint64_t readings_ = 0; ///< under mutex_
};

/// The module's KernelStates::Acquire, on the machine's clocks.
std::optional<KernelState> AcquireKernelState(int* error = nullptr);

/// The module's KernelStates::Keep.
void KeepKernelState(KernelState state);

} // namespace wenlo::iphlpapi
