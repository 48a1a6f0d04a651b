// The module's one export: GetAdaptersInfo over the kernel's interfaces and the local DHCP leases.

#include "iphlpapi/adapters.h"
#include "platform/iphlpapi.h"
#include "platform/posix/rtnl.h"

#include <cstdint>
#include <exception>

using namespace wenlo::platform;

extern "C" __attribute__((visibility("default"))) std::uint32_t GetAdaptersInfo(IP_ADAPTER_INFO* adapterInfo,
                                                                                std::uint32_t* sizePointer) {
    static_assert(std::is_same_v<decltype(&GetAdaptersInfo), GetAdaptersInfoFn>);
    if (!sizePointer)
        return ERROR_INVALID_PARAMETER;
    try {
        // The size comes from the kernel's links and addresses alone; only a call whose buffer holds that
        // much reads the routes and the lease files.
        wenlo::rtnl::SnapshotReader reader;
        wenlo::rtnl::Snapshot snapshot;
        if (!reader.readLinksAndAddresses(snapshot))
            return ERROR_NO_DATA;
        const std::uint32_t needed = wenlo::iphlpapi::requiredSize(snapshot);
        if (needed == 0)
            return ERROR_NO_DATA;
        if (!adapterInfo || *sizePointer < needed) {
            *sizePointer = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        if (!reader.readRoutes(snapshot))
            return ERROR_NO_DATA;
        snapshot.ok = true;
        const auto adapters =
            wenlo::iphlpapi::collectAdapters(snapshot, wenlo::iphlpapi::systemPaths(), wenlo::iphlpapi::Clocks::now());
        // The same figure by construction; checked again because the buffer must never be overrun.
        if (const std::uint32_t written = wenlo::iphlpapi::requiredSize(adapters); written > *sizePointer) {
            *sizePointer = written;
            return ERROR_BUFFER_OVERFLOW;
        }
        wenlo::iphlpapi::writeAdapters(adapters, adapterInfo);
        return NO_ERROR;
    } catch (const std::exception&) {
        // Out of memory while reading; the caller treats this as "nothing to show".
        return ERROR_NO_DATA;
    }
}
