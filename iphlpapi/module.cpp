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
        const wenlo::rtnl::Snapshot snapshot = wenlo::rtnl::readSnapshot();
        if (!snapshot.ok)
            return ERROR_NO_DATA;
        const auto adapters =
            wenlo::iphlpapi::collectAdapters(snapshot, wenlo::iphlpapi::systemPaths(), wenlo::iphlpapi::Clocks::now());
        if (adapters.empty())
            return ERROR_NO_DATA;
        const std::uint32_t needed = wenlo::iphlpapi::requiredSize(adapters);
        if (!adapterInfo || *sizePointer < needed) {
            *sizePointer = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        wenlo::iphlpapi::writeAdapters(adapters, adapterInfo);
        return NO_ERROR;
    } catch (const std::exception&) {
        // Out of memory while reading; the caller treats this as "nothing to show".
        return ERROR_NO_DATA;
    }
}
