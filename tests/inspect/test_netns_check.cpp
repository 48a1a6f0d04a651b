#include "fixtures/core_fixture.h"
#include "fixtures/netns.h"
#include "inspect/address.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <vector>

using namespace wenlo;
using namespace wenlo::test;

namespace {

/// What the check runs short of.
enum class Starved {
    Nothing,
    Descriptors,   ///< every descriptor the process may have is taken
    KernelSockets, ///< the kernel has no memory for a netlink socket (ENOBUFS)
};

/// From now on, in this process, every netlink socket asked for fails with ENOBUFS. False when the kernel
/// does not take the filter.
bool refuseNetlinkSockets() {
    constexpr unsigned lowWordOfFirstArgument =
        offsetof(seccomp_data, args[0]) + (std::endian::native == std::endian::big ? 4 : 0);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowWordOfFirstArgument),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOBUFS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace

// A whole check on the real platform layer and IP Helper module inside a private network namespace.
TEST(NetnsCheck, OnTheRealPlatform) {
    WENLO_NEED_NETNS();
    const std::vector<std::string> pair = {"ip link add v0 address 02:00:00:00:00:01 type veth peer name v1",
                                           "ip link set v0 up", "ip link set v1 up"};
    auto withAddress = pair;
    withAddress.push_back("ip addr add 10.20.30.40/24 dev v0");
    withAddress.push_back("ip route add default via 10.20.30.1 dev v0");
    const struct {
        const char* name;
        std::vector<std::string> setup;
        std::vector<std::string> expected;
        Starved starved = Starved::Nothing; // during the check
    } rows[] = {
        {"private address on a veth",
         withAddress,
         {"[10.20.30.40] Wenlo 1.01", "Probably Grey (LAN)", "Adapter Desc: v0 - veth", "Adapter Addr:  2-0-0-0-0-1",
          "IP Address: 10.20.30.40", "Gateway: 10.20.30.1"}},
        {"nothing but loopback",
         {},
         {"[127.0.0.1] Wenlo 1.01", "Not connected (Local)", "Call to GetAdaptersInfo failed."}},
        // A process out of descriptors does not look offline: it says what could not be done.
        {"no descriptor left",
         withAddress,
         {"[] Wenlo 1.01", "No IPv4 address found",
          "Address lookup failed: gethostbyname could not make a socket to read the addresses of \"box\" (too many "
          "open files).",
          "Call to GetAdaptersInfo failed: no socket could be made (too many open files)."},
         Starved::Descriptors},
        {"no memory for a kernel socket",
         withAddress,
         {"[] Wenlo 1.01", "No IPv4 address found",
          "Address lookup failed: gethostbyname could not make a socket to read the addresses of \"box\" (no "
          "buffer space).",
          "Call to GetAdaptersInfo failed: not enough memory."},
         Starved::KernelSockets},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Starved starved = row.starved;
        const NetnsResult r = runInNetns(row.setup, [starved] {
            CoreFixture f;
            f.services = Services{}; // the real platform layer, but for a silent beep
            f.services.MessageBeep = [](unsigned) { return 1; };
            f.open(IPHLPAPI_MODULE);
            std::vector<int> taken;
            if (starved != Starved::Nothing && (unshare(CLONE_NEWUTS) != 0 || sethostname("box", 3) != 0))
                return std::string("cannot set the host name");
            if (starved == Starved::KernelSockets && !refuseNetlinkSockets())
                return std::string("the kernel took no filter of system calls");
            if (starved == Starved::Descriptors) {
                // A check with descriptors to spare first: the sanitizers' own first look at each dynamic
                // type needs one. The check that counts is the next.
                // It runs without the module, which keeps its kernel sockets for the next check: the check
                // that counts is the module's first, so it has to make them.
                f.open("");
                CheckAddress(f.context());
                f.open(IPHLPAPI_MODULE);
                f.log.lines.clear();
                const rlimit few{64, 64};
                setrlimit(RLIMIT_NOFILE, &few);
                for (int fd; (fd = dup(0)) >= 0;)
                    taken.push_back(fd);
            }
            CheckAddress(f.context());
            for (int fd : taken)
                close(fd);
            std::string out = f.address.caption + "\n" + f.address.comment + "\n";
            for (const std::string& line : f.log.lines)
                out += line + "\n";
            return out;
        });
        ASSERT_TRUE(r.ok) << r.error;
        for (const std::string& line : row.expected)
            EXPECT_NE(r.output.find(line + "\n"), std::string::npos) << line << " not in:\n" << r.output;
    }
}
