#include "iphlpapi/snapshots.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

namespace wenlo::iphlpapi {

namespace {

/// The sockets of this process in one network namespace, and the state a size call left for the next call.
struct Slot {
    pid_t pid = 0;
    std::string netns;
    rtnl::ChangeWatch watch; ///< subscribed before the first reading it vouches for
    rtnl::SnapshotReader reader;
    std::uint64_t lastRead = 0; ///< the reading that last reset the watch: only its state may be kept
    std::optional<KernelState> kept;
};

std::atomic<std::uint64_t> readings{0};
std::mutex slotMutex;
/// The process's slot between calls. A call takes it out while it works; a call on another thread meanwhile
/// makes a slot of its own, which stays only if the first one is not back by then.
std::unique_ptr<Slot> idleSlot;

/// The calling thread's network namespace ("net:[<inode>]"); empty when /proc cannot tell. The name is
/// enough: a namespace's inode is not given to another while the slot's sockets keep the namespace alive.
/// (Reading the link is a good deal cheaper than following it with stat.)
std::string CurrentNetns() {
    char name[64];
    const ssize_t n = readlink("/proc/thread-self/ns/net", name, sizeof name);
    return n > 0 && static_cast<std::size_t>(n) < sizeof name ? std::string(name, static_cast<std::size_t>(n))
                                                              : std::string();
}

/// Ends a slot. A child process's inherited slot shares its sockets with the parent, and its descriptor
/// numbers may since name other files: they are forgotten, not closed (they close on exec).
void Discard(std::unique_ptr<Slot> slot) {
    if (slot && slot->pid != getpid()) {
        slot->watch.Abandon();
        slot->reader.Abandon();
    }
}

} // namespace

std::optional<KernelState> AcquireKernelState(int* error) {
    const std::string netns = CurrentNetns();
    const bool known = !netns.empty();
    const pid_t pid = getpid();
    std::unique_ptr<Slot> slot;
    {
        std::lock_guard lock(slotMutex);
        slot = std::move(idleSlot);
    }
    if (slot && (!known || slot->pid != pid || slot->netns != netns))
        Discard(std::move(slot));

    std::optional<KernelState> state;
    if (slot && slot->kept) {
        state = std::move(slot->kept);
        slot->kept.reset();
        if (state->read != slot->lastRead || std::chrono::steady_clock::now() - state->readAt > SnapshotReuseWindow ||
            slot->watch.Changed())
            state.reset();
    }
    if (!state) {
        if (!slot) {
            slot = std::make_unique<Slot>();
            slot->pid = pid;
            slot->netns = netns;
        }
        // Notices queued so far are of changes the new reading shows.
        slot->watch.Reset();
        state.emplace();
        state->read = slot->lastRead = ++readings;
        state->readAt = std::chrono::steady_clock::now();
        if (!slot->reader.ReadLinksAndAddresses(state->snapshot) || !slot->reader.ReadRoutes(state->snapshot)) {
            if (error)
                *error = slot->reader.Error();
            return std::nullopt; // the slot goes with its sockets
        }
        state->clocks = Clocks::Now();
    }
    if (known) {
        std::lock_guard lock(slotMutex);
        if (!idleSlot)
            idleSlot = std::move(slot);
    }
    return state;
}

void KeepKernelState(KernelState state) {
    std::lock_guard lock(slotMutex);
    if (idleSlot && idleSlot->lastRead == state.read)
        idleSlot->kept = std::move(state);
}

} // namespace wenlo::iphlpapi
