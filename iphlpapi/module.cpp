// The module's one export: GetAdaptersInfo over the kernel's interfaces and the local DHCP leases.

#include "iphlpapi/adapters.h"
#include "iphlpapi/snapshots.h"
#include "platform/iphlpapi.h"
#include "platform/posix/rtnl.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <utility>

using namespace wenlo::platform;

// The bus budget is the listing's own; a build for tests may give a slow machine's stand-in more time.
#ifndef WENLO_BUS_BUDGET_MS
#define WENLO_BUS_BUDGET_MS wenlo::iphlpapi::BusBudgetMs
#endif

extern "C" __attribute__((visibility("default"))) std::uint32_t GetAdaptersInfo(IP_ADAPTER_INFO* adapterInfo,
                                                                                std::uint32_t* sizePointer) {
    static_assert(std::is_same_v<decltype(&GetAdaptersInfo), GetAdaptersInfoFn>);
    if (!sizePointer)
        return ErrorInvalidParameter;
    try {
        // One reading of the kernel's tables serves a size call and the call that fills the buffer after it;
        // only the latter reads the lease files.
        int error = 0;
        auto state = wenlo::iphlpapi::AcquireKernelState(&error);
        if (!state)
            return error == EMFILE || error == ENFILE ? ErrorTooManyOpenFiles
                   : error != 0                       ? ErrorNotEnoughMemory
                                                      : ErrorNoData;
        const std::uint32_t needed = wenlo::iphlpapi::RequiredSize(state->snapshot);
        if (needed == 0)
            return ErrorNoData;
        if (!adapterInfo || *sizePointer < needed) {
            *sizePointer = needed;
            wenlo::iphlpapi::KeepKernelState(std::move(*state));
            return ErrorBufferOverflow;
        }
        const auto adapters =
            wenlo::iphlpapi::CollectAdapters(state->snapshot, wenlo::iphlpapi::SystemPaths(), state->clocks,
                                             wenlo::iphlpapi::BusQuery::Ask, WENLO_BUS_BUDGET_MS);
        // The same figure by construction; checked again because the buffer must never be overrun.
        if (const std::uint32_t written = wenlo::iphlpapi::RequiredSize(adapters); written > *sizePointer) {
            *sizePointer = written;
            return ErrorBufferOverflow;
        }
        wenlo::iphlpapi::WriteAdapters(adapters, adapterInfo);
        return NoError;
    } catch (const std::exception&) {
        // Out of memory while reading; the caller treats this as "nothing to show".
        return ErrorNoData;
    }
}
