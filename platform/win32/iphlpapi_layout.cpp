// Our IP Helper records are read over the system's own: they must match the SDK's type field by field.
#include "platform/iphlpapi.h"

#include <winsock2.h>
#include <windows.h>

#include <iphlpapi.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

using Ours = wenlo::platform::IP_ADAPTER_INFO;
using Sdk = ::IP_ADAPTER_INFO;
using OursAddr = wenlo::platform::IP_ADDR_STRING;
using SdkAddr = ::IP_ADDR_STRING;

// Equal total size, together with the equal offsets below, lets a buffer that the system's
// GetAdaptersInfo fills be walked as a chain of our records: each field is read from where the SDK
// writes it, and the Next pointers step by the same record size.
static_assert(sizeof(Ours) == sizeof(Sdk));
static_assert(offsetof(Ours, Next) == offsetof(Sdk, Next));
static_assert(offsetof(Ours, ComboIndex) == offsetof(Sdk, ComboIndex));
static_assert(offsetof(Ours, AdapterName) == offsetof(Sdk, AdapterName));
static_assert(offsetof(Ours, Description) == offsetof(Sdk, Description));
static_assert(offsetof(Ours, AddressLength) == offsetof(Sdk, AddressLength));
static_assert(offsetof(Ours, Address) == offsetof(Sdk, Address));
static_assert(offsetof(Ours, Index) == offsetof(Sdk, Index));
static_assert(offsetof(Ours, Type) == offsetof(Sdk, Type));
static_assert(offsetof(Ours, DhcpEnabled) == offsetof(Sdk, DhcpEnabled));
static_assert(offsetof(Ours, CurrentIpAddress) == offsetof(Sdk, CurrentIpAddress));
static_assert(offsetof(Ours, IpAddressList) == offsetof(Sdk, IpAddressList));
static_assert(offsetof(Ours, GatewayList) == offsetof(Sdk, GatewayList));
static_assert(offsetof(Ours, DhcpServer) == offsetof(Sdk, DhcpServer));
static_assert(offsetof(Ours, HaveWins) == offsetof(Sdk, HaveWins));
static_assert(offsetof(Ours, PrimaryWinsServer) == offsetof(Sdk, PrimaryWinsServer));
static_assert(offsetof(Ours, SecondaryWinsServer) == offsetof(Sdk, SecondaryWinsServer));
static_assert(offsetof(Ours, LeaseObtained) == offsetof(Sdk, LeaseObtained));
static_assert(offsetof(Ours, LeaseExpires) == offsetof(Sdk, LeaseExpires));
// Equal offsets alone would not catch an array that is shorter followed by padding, so the array
// fields and the lease time fields are also checked by size.
static_assert(sizeof(Ours::AdapterName) == sizeof(Sdk::AdapterName));
static_assert(sizeof(Ours::Description) == sizeof(Sdk::Description));
static_assert(sizeof(Ours::Address) == sizeof(Sdk::Address));
static_assert(sizeof(Ours::LeaseObtained) == sizeof(Sdk::LeaseObtained));

// The address and gateway lists inside each adapter record are chains of these nodes, linked
// through Next, so the node layout has to match as well.
static_assert(sizeof(OursAddr) == sizeof(SdkAddr));
static_assert(offsetof(OursAddr, Next) == offsetof(SdkAddr, Next));
static_assert(offsetof(OursAddr, IpAddress) == offsetof(SdkAddr, IpAddress));
static_assert(offsetof(OursAddr, IpMask) == offsetof(SdkAddr, IpMask));
static_assert(offsetof(OursAddr, Context) == offsetof(SdkAddr, Context));
static_assert(sizeof(wenlo::platform::IP_ADDRESS_STRING) == sizeof(::IP_ADDRESS_STRING));

// The array lengths and the result and interface type codes must equal the SDK's, because our code
// compares GetAdaptersInfo results and adapter Type fields against its own constants.
static_assert(wenlo::platform::MaxAdapterNameLength == MAX_ADAPTER_NAME_LENGTH);
static_assert(wenlo::platform::MaxAdapterDescriptionLength == MAX_ADAPTER_DESCRIPTION_LENGTH);
static_assert(wenlo::platform::MaxAdapterAddressLength == MAX_ADAPTER_ADDRESS_LENGTH);
static_assert(wenlo::platform::NoError == NO_ERROR);
static_assert(wenlo::platform::ErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(wenlo::platform::ErrorBufferOverflow == ERROR_BUFFER_OVERFLOW);
static_assert(wenlo::platform::ErrorNoData == ERROR_NO_DATA);
static_assert(wenlo::platform::IfTypeOther == MIB_IF_TYPE_OTHER);
static_assert(wenlo::platform::IfTypeEthernet == MIB_IF_TYPE_ETHERNET);
static_assert(wenlo::platform::IfTypePpp == MIB_IF_TYPE_PPP);
static_assert(wenlo::platform::IfTypeLoopback == MIB_IF_TYPE_LOOPBACK);
static_assert(wenlo::platform::IfTypeIeee80211 == IF_TYPE_IEEE80211);
static_assert(wenlo::platform::IfTypeTunnel == IF_TYPE_TUNNEL);

// Fixes the absolute size for each pointer width, so a change that alters both declarations the
// same way still fails here.
static_assert(sizeof(Ours) == (sizeof(void*) == 4 ? 640 : 704));

// The entry point: the SDK's declaration, and ours with the same calling convention and widths.
static_assert(std::is_same_v<decltype(&::GetAdaptersInfo), ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG)>);
// Our function pointer type is what the GetProcAddress result is called through, so it must match
// the SDK's calling convention and parameter widths.
static_assert(std::is_same_v<wenlo::platform::GetAdaptersInfoFn, std::uint32_t(WINAPI*)(Ours*, std::uint32_t*)>);
// ULONG is the width the SDK's parameters use, so it must be the same as the std::uint32_t in our
// declaration.
static_assert(sizeof(ULONG) == sizeof(std::uint32_t));

} // namespace
