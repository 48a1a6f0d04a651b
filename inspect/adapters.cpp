#include "inspect/adapters.h"

#include "app/wenlo1.h"
#include "log/eventlog.h"
#include "platform/iphlpapi.h"
#include "platform/modules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wenlo {

using platform::IP_ADAPTER_INFO;

// The report's working values; each report sets them before reading them.
namespace {
std::string MacText;
const IP_ADAPTER_INFO* AdapterCursor = nullptr;
std::uint32_t AdapterNumber = 0;
std::uint32_t AdapterResult = 0;
void* AdapterBuffer = nullptr;

// A zero-terminated text field, ending at the field's end when the zero byte is missing.
template <std::size_t N> std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
} // namespace

std::string MacTextOf(const std::uint8_t* address, std::uint32_t addressLength) {
    std::string text;
    const std::uint32_t length = std::min<std::uint32_t>(addressLength, platform::MAX_ADAPTER_ADDRESS_LENGTH);
    for (std::uint32_t i = 0; i < length; ++i) {
        text += std::to_string(address[i]);
        text += '-';
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

std::size_t WriteAdapterBlocks(const void* buffer, std::size_t size,
                               const std::function<void(const std::string&)>& line) {
    const auto* base = static_cast<const unsigned char*>(buffer);
    std::vector<std::size_t> visited;
    AdapterNumber = 0;
    AdapterCursor = size >= sizeof(IP_ADAPTER_INFO) ? static_cast<const IP_ADAPTER_INFO*>(buffer) : nullptr;
    while (AdapterCursor) {
        const IP_ADAPTER_INFO& a = *AdapterCursor;
        line("------------------------------");
        line("Adapter Number: " + std::to_string(AdapterNumber));
        line("Adapter Desc: " + fieldText(a.Description));
        MacText = MacTextOf(a.Address, a.AddressLength);
        line("Adapter Addr:  " + MacText);
        line("IP Address: " + fieldText(a.IpAddressList.IpAddress.String));
        line("IP Mask: " + fieldText(a.IpAddressList.IpMask.String));
        line("Gateway: " + fieldText(a.GatewayList.IpAddress.String));
        if (a.DhcpEnabled) {
            line("DHCP Enabled: Yes");
            line("DHCP Server: " + fieldText(a.DhcpServer.IpAddress.String));
            line("Lease Obtained:" + std::to_string(static_cast<long long>(a.LeaseObtained)));
        } else {
            line("DHCP Enabled: No");
        }
        if (a.HaveWins) {
            line("Have Wins: Yes");
            line("Primary Wins Server: " + fieldText(a.PrimaryWinsServer.IpAddress.String));
            line("Secondary Wins Server: " + fieldText(a.SecondaryWinsServer.IpAddress.String));
        } else {
            line("Have Wins: No");
        }
        ++AdapterNumber;

        // Follow Next only while it stays inside the buffer and has not been seen before.
        visited.push_back(reinterpret_cast<const unsigned char*>(AdapterCursor) - base);
        const auto next = reinterpret_cast<std::uintptr_t>(a.Next);
        const auto begin = reinterpret_cast<std::uintptr_t>(base);
        AdapterCursor = nullptr;
        if (next < begin || next - begin > size - sizeof(IP_ADAPTER_INFO) || next % alignof(IP_ADAPTER_INFO) != 0)
            break;
        const std::size_t offset = next - begin;
        if (std::find(visited.begin(), visited.end(), offset) != visited.end())
            break;
        AdapterCursor = reinterpret_cast<const IP_ADAPTER_INFO*>(base + offset);
    }
    return AdapterNumber;
}

void ReportAdapters() {
    AdapterResult = 0;
    if (ScanState.IpHelperModule) {
        ScanState.GetAdaptersInfoEntry = reinterpret_cast<platform::GetAdaptersInfoFn>(
            platform::GetProcAddress(ScanState.IpHelperModule, "GetAdaptersInfo"));
        LogEvent(ScanState.GetAdaptersInfoEntry ? "GetInfo  OK" : "GetInfo  ERROR");
    }
    AdapterCursor = nullptr;

    auto fail = [] {
        LogEvent(AdapterCallFailed);
        LogLine(AdapterReportClosingLine);
    };
    const platform::GetAdaptersInfoFn getAdaptersInfo =
        ScanState.IpHelperModule ? ScanState.GetAdaptersInfoEntry : nullptr;
    if (!getAdaptersInfo)
        return fail();

    std::uint32_t size = sizeof(IP_ADAPTER_INFO);
    AdapterBuffer = std::malloc(size);
    if (!AdapterBuffer)
        return fail();
    AdapterResult = getAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(AdapterBuffer), &size);
    std::free(AdapterBuffer);

    const std::size_t bufferSize = size;
    AdapterBuffer = bufferSize ? std::malloc(bufferSize) : nullptr;
    if (!AdapterBuffer)
        return fail();
    AdapterResult = getAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(AdapterBuffer), &size);
    if (AdapterResult != platform::NO_ERROR) {
        std::free(AdapterBuffer);
        AdapterBuffer = nullptr;
        return fail();
    }
    WriteAdapterBlocks(AdapterBuffer, bufferSize, [](const std::string& text) { LogLine(text); });
    std::free(AdapterBuffer);
    AdapterBuffer = nullptr;
    LogLine(AdapterReportClosingLine);
}

} // namespace wenlo
