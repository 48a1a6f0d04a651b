// Arbitrary text as the lease files of the DHCP clients (dhclient, systemd-networkd, NetworkManager's
// own client and its option table, dhcpcd's stored reply) and as Samba's configuration, then the lease arithmetic on
// what was read and on arbitrary numbers. Every value read must be in range, the start of a lease computed without
// overflow, and a complete block appended after any text must be the one the dhclient reader answers with.

#include "fuzz/invariant.h"
#include "iphlpapi/nmbus.h"
#include "iphlpapi/dhclient.h"
#include "iphlpapi/sources.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using wenlo::fuzz::check;
using namespace wenlo::iphlpapi;

namespace {

/// The start of a lease, when there is one, is its end less its length, computed without overflow, and
/// neither before the epoch nor after the end.
void checkObtained(const Lease& lease) {
    const auto obtained = LeaseObtained(lease);
    if (!obtained)
        return;
    // A start the store tells (its time) stands as it is, within range and not after the end.
    if (lease.obtained) {
        check(*obtained == *lease.obtained && *obtained >= 0 && *obtained <= LatestLeaseEpoch,
              "the store's start is not the start");
        check(!lease.expires || *obtained <= *lease.expires, "the start is after the end");
        return;
    }
    check(lease.expires && lease.seconds, "a start without both values");
    std::int64_t difference = 0;
    check(!__builtin_sub_overflow(*lease.expires, *lease.seconds, &difference) && difference == *obtained,
          "the start is not the end less the length");
    check(*obtained >= 0 && *obtained <= *lease.expires, "the start is out of range");
}

/// The values a reader gives are within the bounds the arithmetic relies on.
void checkLease(const Lease& lease, std::string_view text) {
    if (lease.seconds)
        check(*lease.seconds >= 0 && *lease.seconds <= LongestLease, "lease time out of range", text);
    if (lease.expires)
        check(*lease.expires >= 0 && *lease.expires <= LatestLeaseEpoch, "expiry out of range", text);
    checkObtained(lease);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::uint8_t reader = in.ConsumeIntegral<std::uint8_t>();

    // The arithmetic alone, on any two numbers.
    Lease numbers;
    if (in.ConsumeBool())
        numbers.expires = in.ConsumeIntegral<std::int64_t>();
    if (in.ConsumeBool())
        numbers.seconds = in.ConsumeIntegral<std::int64_t>();
    checkObtained(numbers);

    switch (reader % 4) {
    case 0: {
        const std::string interface = in.ConsumeRandomLengthString(16);
        const bool anyInterface = in.ConsumeBool();
        std::vector<std::uint32_t> acceptable;
        if (in.ConsumeBool())
            acceptable.push_back(in.ConsumeIntegral<std::uint32_t>());
        const std::string text = in.ConsumeRemainingBytesAsString();
        if (auto lease = ParseDhclientLeases(text, interface, anyInterface, acceptable)) {
            checkLease(*lease, text);
            check(acceptable.empty() || AcceptableLease(*lease, acceptable), "a lease of an address not accepted",
                  text);
        }
        // Whatever came before (a block cut off, an open quote or comment), a complete block after it
        // is the newest one and wins.
        const std::string appended = text +
                                     "\n\nlease {\n  interface \"fz0\";\n  option dhcp-server-identifier 10.99.0.1;\n"
                                     "  option dhcp-lease-time 600;\n  expire epoch 1900000000;\n}\n";
        const auto last = ParseDhclientLeases(appended, "fz0", false);
        check(last && last->server == ParseIpv4("10.99.0.1") && last->seconds == 600 && last->expires == 1900000000,
              "the appended block is not the answer", text);
        checkLease(*last, appended);
        break;
    }
    case 1: {
        // The same bytes as systemd-networkd's text and as dhcpcd's stored reply, each dated by its store's
        // time at the ends of the range.
        const std::string text = in.ConsumeRemainingBytesAsString();
        for (auto lease : {ParseNetworkdLease(text), ParseDhcpcdLease(text)}) {
            if (!lease)
                continue;
            checkLease(*lease, text);
            for (const std::int64_t modified : {std::int64_t(0), std::int64_t(1900000000), LatestLeaseEpoch}) {
                Lease dated = *lease;
                DateFromStore(dated, modified);
                checkLease(dated, text);
            }
        }
        break;
    }
    case 2: {
        std::map<std::string, std::string> options;
        static const char* const keys[] = {"dhcp_server_identifier", "dhcp_lease_time", "expiry",
                                           "netbios_name_servers", "ip_address"};
        while (in.remaining_bytes() > 0) {
            const std::string key = keys[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
            options[key] = in.ConsumeRandomLengthString(64);
        }
        if (auto lease = LeaseFromNetworkManagerOptions(options))
            checkLease(*lease, options["expiry"]);
        break;
    }
    default: {
        const std::string text = in.ConsumeRemainingBytesAsString();
        const std::vector<std::uint32_t> servers = ParseSambaWins(text);
        // Each address takes at least seven characters of the text.
        check(servers.size() <= text.size() / 7, "more WINS servers than the text can hold", text);
        break;
    }
    }
    return 0;
}
