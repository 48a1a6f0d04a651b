// The kernel reading a size call keeps for the records call after it: served only while the reuse window
// lasts, the wall clock holds, the caller is the same process in the same network namespace and the kernel
// announced no change. Each test runs in a private network namespace, on a clock the test moves.

#include "fixtures/netns.h"
#include "iphlpapi/snapshots.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

using namespace wenlo::iphlpapi;
using namespace wenlo::test;
using namespace std::chrono_literals;

namespace {

/// A clock that stands still until the test moves it: its monotonic clock, and its wall clock apart from it.
class MovableClock : public ModuleClock {
public:
    std::chrono::nanoseconds monotonic = 500'000s;
    std::chrono::nanoseconds wallAhead = 1'700'000'000s;

    ClockReading Read() const override {
        return {std::chrono::steady_clock::time_point(
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(monotonic)),
                wallAhead};
    }
    Clocks StampClocks() const override {
        return Clocks::FromReading((monotonic + wallAhead).count(), monotonic.count(), anchor_);
    }

private:
    mutable std::atomic<std::int64_t> anchor_{0};
};

bool hasAddress(const KernelState& state, const char* text) {
    in_addr wanted{};
    inet_pton(AF_INET, text, &wanted);
    for (const auto& address : state.snapshot.addresses)
        if (address.address == wanted.s_addr)
            return true;
    return false;
}

bool hasLink(const KernelState& state, const std::string& name) {
    for (const auto& link : state.snapshot.links)
        if (link.name == name)
            return true;
    return false;
}

} // namespace

// A size call, then the clocks move, then the records call: the kept reading serves only while the monotonic
// clock stays inside the window and the wall clock was not set; otherwise the kernel is read again, and the
// lease times count on the wall clock as it is now.
TEST(KernelStates, KeptReadingServesUntilTheClocksMove) {
    WENLO_NEED_NETNS();
    const struct {
        const char* name;
        std::chrono::nanoseconds later;    // on the monotonic clock
        std::chrono::nanoseconds wallStep; // the wall clock set by this much meanwhile
        bool served;
    } rows[] = {
        {"at once", 0s, 0s, true},
        {"at the end of the window", SnapshotReuseWindow, 0s, true},
        {"past the window", SnapshotReuseWindow + 1ms, 0s, false},
        {"the wall clock slewed a little", 500ms, 2ms, true},
        {"the wall clock set an hour forward", 10ms, 3600s, false},
        {"the wall clock set an hour back", 10ms, -3600s, false},
    };
    const NetnsResult r = runInNetns({}, [&rows] {
        std::string out;
        for (const auto& row : rows) {
            MovableClock clock;
            KernelStates states(&clock);
            auto size = states.Acquire();
            if (!size)
                return std::string("the kernel could not be read");
            const std::uint64_t first = size->read;
            states.Keep(std::move(*size));
            clock.monotonic += row.later;
            clock.wallAhead += row.wallStep;
            const auto records = states.Acquire();
            if (!records)
                return std::string("the kernel could not be read");
            const bool served = records->read == first;
            const std::int64_t wallNow =
                std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic + clock.wallAhead).count();
            out += std::string(row.name) + ": " + (served ? "served" : "read again") +
                   (served || records->clocks.realtime == wallNow ? "" : " on the old wall clock") + "\n";
        }
        return out;
    });
    ASSERT_TRUE(r.ok) << r.error;
    std::string expected;
    for (const auto& row : rows)
        expected += std::string(row.name) + ": " + (row.served ? "served" : "read again") + "\n";
    EXPECT_EQ(r.output, expected);
}

// A reading kept in one network namespace does not serve a call from another, though the clocks did not move.
TEST(KernelStates, NotServedInAnotherNetworkNamespace) {
    WENLO_NEED_NETNS();
    const NetnsResult r = runInNetns({"ip link add va type veth peer name vb"}, [] {
        MovableClock clock;
        KernelStates states(&clock);
        auto size = states.Acquire();
        if (!size || !hasLink(*size, "va"))
            return std::string("the first namespace was not read");
        const std::uint64_t first = size->read;
        states.Keep(std::move(*size));
        if (unshare(CLONE_NEWNET) != 0)
            return std::string("no second namespace");
        const auto records = states.Acquire();
        if (!records)
            return std::string("the second namespace was not read");
        return std::string(records->read == first ? "served" : "read again") +
               (hasLink(*records, "va") ? ", with the first namespace's link" : "");
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.output, "read again");
}

// A process that is the first of its PID namespace forks a child that is the first of another, so both have
// PID 1. The child shares the parent's sockets; its own calls must leave the parent's change notices alone,
// so that the parent's records call still learns of an address added after its size call.
TEST(KernelStates, ForkedChildLeavesTheParentsNoticesAlone) {
    WENLO_NEED_NETNS();
    const NetnsResult r = runInNetns({"ip link add va type veth peer name vb", "ip link set va up"}, [] {
        int verdict[2];
        if (pipe(verdict) != 0 || unshare(CLONE_NEWPID) != 0)
            return std::string("no PID namespace");
        const pid_t parent = fork();
        if (parent == 0) {
            close(verdict[0]);
            auto say = [&verdict](const std::string& text) {
                [[maybe_unused]] const auto n = write(verdict[1], text.data(), text.size());
                _exit(0);
            };
            MovableClock clock;
            KernelStates states(&clock);
            auto size = states.Acquire();
            if (!size)
                say("the kernel could not be read");
            states.Keep(std::move(*size));
            if (std::system("ip addr add 10.9.0.1/24 dev va") != 0)
                say("no address added");
            if (unshare(CLONE_NEWPID) != 0)
                say("no second PID namespace");
            const pid_t child = fork();
            if (child == 0) {
                states.Acquire();
                _exit(getpid() == 1 ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (getpid() != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                say("parent and child are not both PID 1");
            const auto records = states.Acquire();
            say(!records                           ? "the kernel could not be read"
                : hasAddress(*records, "10.9.0.1") ? "the new address is listed"
                                                   : "the new address is missed");
        }
        close(verdict[1]);
        std::string out;
        char chunk[256];
        for (ssize_t n; (n = read(verdict[0], chunk, sizeof chunk)) > 0;)
            out.append(chunk, static_cast<std::size_t>(n));
        close(verdict[0]);
        if (parent > 0)
            waitpid(parent, nullptr, 0);
        return out;
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.output, "the new address is listed");
}
