#pragma once
// The IP Helper interface: GetAdaptersInfo and its records, with the field order and widths the
// platform publishes, under names of our own (Windows' headers define the platform's as macros).
// On a 32-bit build a record is 640 bytes with the well-known offsets.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The calling convention of the module's entry: given by the build (__stdcall on Windows).
#ifndef WENLO_WINAPI
#ifdef _WIN32
#error "WENLO_WINAPI must be defined: link the wenlo_platform_headers target"
#else
#define WENLO_WINAPI
#endif
#endif

namespace wenlo::platform {

constexpr std::size_t MaxAdapterNameLength = 256;
constexpr std::size_t MaxAdapterDescriptionLength = 128;
constexpr std::size_t MaxAdapterAddressLength = 8;

constexpr std::uint32_t NoError = 0;
constexpr std::uint32_t ErrorTooManyOpenFiles = 4;
constexpr std::uint32_t ErrorNotEnoughMemory = 8;
constexpr std::uint32_t ErrorInvalidParameter = 87;
constexpr std::uint32_t ErrorBufferOverflow = 111;
constexpr std::uint32_t ErrorNoData = 232;

/// Lease times: 32-bit on a 32-bit build, 64-bit otherwise, as the platform's time_t.
// NOLINTBEGIN(readability-identifier-naming): the IP Helper's records, as Windows names them
using lease_time_t = std::conditional_t<sizeof(void*) == 4, std::int32_t, std::int64_t>;

struct IP_ADDRESS_STRING {
    char String[16]; ///< dotted-decimal text, zero-terminated
};

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_ADDRESS_STRING IpMask;
    std::uint32_t Context;
};

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    std::uint32_t ComboIndex;
    char AdapterName[MaxAdapterNameLength + 4];
    char Description[MaxAdapterDescriptionLength + 4];
    std::uint32_t AddressLength;
    std::uint8_t Address[MaxAdapterAddressLength];
    std::uint32_t Index;
    std::uint32_t Type;
    std::uint32_t DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    std::int32_t HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    lease_time_t LeaseObtained;
    lease_time_t LeaseExpires;
};
// NOLINTEND(readability-identifier-naming)

/// Adapter types (the Type field).
constexpr std::uint32_t IfTypeOther = 1;
constexpr std::uint32_t IfTypeEthernet = 6;
constexpr std::uint32_t IfTypePpp = 23;
constexpr std::uint32_t IfTypeLoopback = 24;
constexpr std::uint32_t IfTypeIeee80211 = 71;
constexpr std::uint32_t IfTypeTunnel = 131;

/// GetAdaptersInfo(buffer, size):
///  - size null: ErrorInvalidParameter;
///  - no adapter: ErrorNoData;
///  - the list cannot be read: ErrorTooManyOpenFiles when no socket could be made for want of a
///    descriptor, ErrorNotEnoughMemory for want of memory;
///  - *size too small (or buffer null): ErrorBufferOverflow, *size set to the bytes needed;
///  - otherwise NoError, the records linked by Next inside the buffer, the first at its start.
using GetAdaptersInfoFn = std::uint32_t(WENLO_WINAPI*)(IP_ADAPTER_INFO* adapterInfo, std::uint32_t* sizePointer);

} // namespace wenlo::platform

// The 32-bit record layout that readers of the list rely on.
static_assert(sizeof(void*) != 4 || sizeof(wenlo::platform::IP_ADAPTER_INFO) == 640);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, Description) == 268);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, AddressLength) == 400);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, DhcpEnabled) == 420);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, IpAddressList) == 428);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, GatewayList) == 468);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, DhcpServer) == 508);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, HaveWins) == 548);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, PrimaryWinsServer) == 552);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, SecondaryWinsServer) == 592);
static_assert(sizeof(void*) != 4 || offsetof(wenlo::platform::IP_ADAPTER_INFO, LeaseObtained) == 632);
static_assert(sizeof(wenlo::platform::IP_ADDR_STRING) == (sizeof(void*) == 4 ? 40 : 48));
