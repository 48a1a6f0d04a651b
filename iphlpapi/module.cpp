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
        return kErrorInvalidParameter;
    try {
        // The size comes from the kernel's links and addresses alone; only a call whose buffer holds that
        // much reads the routes and the lease files.
        wenlo::rtnl::SnapshotReader reader;
        wenlo::rtnl::Snapshot snapshot;
        if (!reader.readLinksAndAddresses(snapshot))
            return kErrorNoData;
        const std::uint32_t needed = wenlo::iphlpapi::requiredSize(snapshot);
        if (needed == 0)
            return kErrorNoData;
        if (!adapterInfo || *sizePointer < needed) {
            *sizePointer = needed;
            return kErrorBufferOverflow;
        }
        if (!reader.readRoutes(snapshot))
            return kErrorNoData;
        const auto adapters =
            wenlo::iphlpapi::collectAdapters(snapshot, wenlo::iphlpapi::systemPaths(), wenlo::iphlpapi::Clocks::now());
        // The same figure by construction; checked again because the buffer must never be overrun.
        if (const std::uint32_t written = wenlo::iphlpapi::requiredSize(adapters); written > *sizePointer) {
            *sizePointer = written;
            return kErrorBufferOverflow;
        }
        wenlo::iphlpapi::writeAdapters(adapters, adapterInfo);
        return kNoError;
    } catch (const std::exception&) {
        // Out of memory while reading; the caller treats this as "nothing to show".
        return kErrorNoData;
    }
}
