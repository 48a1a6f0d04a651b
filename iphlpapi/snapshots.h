#pragma once
// The kernel's tables for the two calls of one check (the size, then the records): read once, for the size
// call, and kept for the records call if it follows soon and nothing changed in between.

#include "iphlpapi/adapters.h"
#include "platform/posix/rtnl.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace wenlo::iphlpapi {

/// The kernel's tables and the clocks read with them (an address's remaining lifetime counts from then).
struct KernelState {
    rtnl::Snapshot snapshot;
    Clocks clocks;
    std::chrono::steady_clock::time_point readAt; ///< when the reading began
    std::uint64_t read = 0;                       ///< which reading it is, for KeepKernelState
};

/// How long a kept snapshot may serve a later call: long enough for a caller to allocate the buffer the
/// size call asked for, short against the program's re-check period.
inline constexpr std::chrono::milliseconds SnapshotReuseWindow{1000};

/// The kernel's state for one call: the state kept by KeepKernelState (each keeping serves one call) when it
/// was read no longer than SnapshotReuseWindow ago, by this process, in the calling thread's network
/// namespace, and the kernel has announced no change of its links, IPv4 addresses, IPv4 routes or nexthop
/// objects since; otherwise a new reading. Nothing when the kernel cannot be asked; error then tells why the
/// socket could not be made (an errno value), 0 when it was. Thread-safe.
std::optional<KernelState> AcquireKernelState(int* error = nullptr);

/// Keeps state, which AcquireKernelState gave, for the next call (after a size call). Dropped when
/// another reading came in between.
void KeepKernelState(KernelState state);

} // namespace wenlo::iphlpapi
