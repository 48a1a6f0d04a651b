#include "iphlpapi/snapshots.h"

#include <atomic>
#include <string>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace wenlo::iphlpapi {

/// The sockets of this process in one network namespace, and the state a size call left for the next call.
struct KernelStates::Slot {
    std::uint64_t forks = 0; ///< ForksSoFar() when the slot was made
    std::string netns;
    rtnl::ChangeWatch watch; ///< subscribed before the first reading it vouches for
    rtnl::SnapshotReader reader;
    std::uint64_t lastRead = 0; ///< the reading that last reset the watch: only its state may be kept
    std::optional<KernelState> kept;
};

namespace {

/// Counts, in each process, the forks that made it. A child of a fork shares its parent's sockets: it is
/// told apart by this count, since its PID may equal its parent's (each the first process of a PID namespace).
/// The count costs no system call, where asking for the PID would on every call.
std::atomic<std::uint64_t> forks{0};

std::uint64_t ForksSoFar() {
    static const bool registered = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); }) == 0;
    (void)registered;
    return forks.load();
}

ClockReading MachineReading() {
    ClockReading reading;
    timespec real{}, mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    reading.steady = std::chrono::steady_clock::now();
    reading.wallAhead =
        std::chrono::seconds(real.tv_sec - mono.tv_sec) + std::chrono::nanoseconds(real.tv_nsec - mono.tv_nsec);
    return reading;
}

/// The calling thread's network namespace ("net:[<inode>]"); empty when /proc cannot tell. The name is
/// enough: a namespace's inode is not given to another while the slot's sockets keep the namespace alive.
/// (Reading the link is a good deal cheaper than following it with stat.)
std::string CurrentNetns() {
    char name[64];
    const ssize_t n = readlink("/proc/thread-self/ns/net", name, sizeof name);
    return n > 0 && static_cast<std::size_t>(n) < sizeof name ? std::string(name, static_cast<std::size_t>(n))
                                                              : std::string();
}

bool Inherited(const KernelStates::Slot& slot) {
    return slot.forks != ForksSoFar();
}

/// Ends a slot. A child process's inherited slot shares its sockets with the parent, and its descriptor
/// numbers may since name other files: they are forgotten, not closed (they close on exec), and the
/// parent's change notices are left to the parent.
void Discard(std::unique_ptr<KernelStates::Slot> slot) {
    if (slot && Inherited(*slot)) {
        slot->watch.Abandon();
        slot->reader.Abandon();
    }
}

/// Whether a kept reading may serve a call made at now.
bool StillServes(const ClockReading& then, const ClockReading& now) {
    const auto step = now.wallAhead - then.wallAhead;
    return now.steady - then.steady <= SnapshotReuseWindow && step <= WallClockStepLimit && -step <= WallClockStepLimit;
}

} // namespace

KernelStates::KernelStates(const ModuleClock* clock) : clock_(clock) {
    ForksSoFar();
}

KernelStates::~KernelStates() {
    Discard(std::move(idle_));
}

std::optional<KernelState> KernelStates::Acquire(int* error) {
    const std::string netns = CurrentNetns();
    const bool known = !netns.empty();
    std::unique_ptr<Slot> slot;
    {
        std::lock_guard lock(mutex_);
        slot = std::move(idle_);
    }
    if (slot && (!known || Inherited(*slot) || slot->netns != netns))
        Discard(std::move(slot));

    const ClockReading now = clock_ ? clock_->Read() : MachineReading();
    std::optional<KernelState> state;
    if (slot && slot->kept) {
        state = std::move(slot->kept);
        slot->kept.reset();
        if (state->read != slot->lastRead || !StillServes(state->readAt, now) || slot->watch.Changed())
            state.reset();
    }
    if (!state) {
        if (!slot) {
            slot = std::make_unique<Slot>();
            slot->forks = ForksSoFar();
            slot->netns = netns;
        }
        // Notices queued so far are of changes the new reading shows.
        slot->watch.Reset();
        state.emplace();
        {
            std::lock_guard lock(mutex_);
            state->read = slot->lastRead = ++readings_;
        }
        state->readAt = now;
        if (!slot->reader.ReadLinksAndAddresses(state->snapshot) || !slot->reader.ReadRoutes(state->snapshot)) {
            if (error)
                *error = slot->reader.Error();
            return std::nullopt; // the slot goes with its sockets
        }
        state->clocks = clock_ ? clock_->StampClocks() : Clocks::Now();
    }
    if (known) {
        std::lock_guard lock(mutex_);
        if (!idle_)
            idle_ = std::move(slot);
    }
    return state;
}

void KernelStates::Keep(KernelState state) {
    std::lock_guard lock(mutex_);
    if (idle_ && idle_->lastRead == state.read)
        idle_->kept = std::move(state);
}

namespace {

KernelStates& ModuleStates() {
    // Never destroyed: a call on another thread may still be at work while the process exits.
    static KernelStates* const states = new KernelStates();
    return *states;
}

} // namespace

std::optional<KernelState> AcquireKernelState(int* error) {
    return ModuleStates().Acquire(error);
}

void KeepKernelState(KernelState state) {
    ModuleStates().Keep(std::move(state));
}

} // namespace wenlo::iphlpapi
