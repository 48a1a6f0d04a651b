#include "inspect/adapters.h"

#include "core/text.h"
#include "log/eventlog.h"
#include "platform/iphlpapi.h"
#include "platform/modules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace wenlo {

using platform::IP_ADAPTER_INFO;

namespace {

// A zero-terminated text field, ending at the field's end when the zero byte is missing, at its last whole
// character then (the platform may have cut a longer text there).
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    const std::string_view text(field, strnlen(field, N));
    return std::string(text.size() == N ? WholeCharacters(text) : text);
}

} // namespace

std::string MacTextOf(const std::uint8_t* address, std::uint32_t addressLength) {
    std::string text;
    const std::uint32_t length = std::min<std::uint32_t>(addressLength, platform::MaxAdapterAddressLength);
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
    if (size < sizeof(IP_ADAPTER_INFO))
        return 0;
    const auto* base = static_cast<const unsigned char*>(buffer);
    // As many records as the buffer holds side by side, however the module links them; each aligned
    // place is visited once at most (one bit a place), so the walk is linear in the records written.
    constexpr std::size_t Align = alignof(IP_ADAPTER_INFO);
    const std::size_t limit = size / sizeof(IP_ADAPTER_INFO);
    std::vector<bool> visited((size - sizeof(IP_ADAPTER_INFO)) / Align + 1);
    std::size_t number = 0;
    const IP_ADAPTER_INFO* cursor = static_cast<const IP_ADAPTER_INFO*>(buffer);
    while (cursor) {
        const IP_ADAPTER_INFO& a = *cursor;
        line("------------------------------");
        line("Adapter Number: " + std::to_string(number));
        line("Adapter Desc: " + FieldText(a.Description));
        line("Adapter Addr:  " + MacTextOf(a.Address, a.AddressLength));
        line("IP Address: " + FieldText(a.IpAddressList.IpAddress.String));
        line("IP Mask: " + FieldText(a.IpAddressList.IpMask.String));
        line("Gateway: " + FieldText(a.GatewayList.IpAddress.String));
        if (a.DhcpEnabled) {
            line("DHCP Enabled: Yes");
            line("DHCP Server: " + FieldText(a.DhcpServer.IpAddress.String));
            line("Lease Obtained:" + std::to_string(static_cast<long long>(a.LeaseObtained)));
        } else {
            line("DHCP Enabled: No");
        }
        if (a.HaveWins) {
            line("Have Wins: Yes");
            line("Primary Wins Server: " + FieldText(a.PrimaryWinsServer.IpAddress.String));
            line("Secondary Wins Server: " + FieldText(a.SecondaryWinsServer.IpAddress.String));
        } else {
            line("Have Wins: No");
        }
        ++number;

        // Follow Next only while it stays inside the buffer, at a place not seen before, and while the
        // buffer still has room for one more record beside those written.
        visited[static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(cursor) - base) / Align] = true;
        const auto next = reinterpret_cast<std::uintptr_t>(a.Next);
        const auto begin = reinterpret_cast<std::uintptr_t>(base);
        cursor = nullptr;
        if (number >= limit || next < begin || next - begin > size - sizeof(IP_ADAPTER_INFO) || next % Align != 0)
            break;
        const std::size_t offset = next - begin;
        if (visited[offset / Align])
            break;
        cursor = reinterpret_cast<const IP_ADAPTER_INFO*>(base + offset);
    }
    return number;
}

void ReportAdapters(const Context& context) {
    TScanState& state = context.state;
    auto fail = [&context](const std::string& why = {}) {
        std::string text = AdapterCallFailed;
        if (!why.empty())
            text.insert(text.size() - 1, ": " + why); // before the closing full stop
        LogEvent(context, text);
        LogLine(context.log, AdapterReportClosingLine);
    };
    // A module that is missing or broken is named, so that a broken install does not read as a machine
    // without adapters.
    if (!state.IpHelperModule)
        return fail(state.IpHelperLoadFailure);
    // Module files passed over for the built-in one are named once.
    if (!state.IpHelperLoadNote.empty()) {
        std::string note = state.IpHelperLoadNote + "; the module built into the program is used.";
        note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
        LogEvent(context, note);
        state.IpHelperLoadNote.clear();
    }
    if (!state.SystemBusNote.empty()) {
        std::string note = state.SystemBusNote + ".";
        note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
        LogEvent(context, note);
        state.SystemBusNote.clear();
    }
    state.GetAdaptersInfoEntry = reinterpret_cast<platform::GetAdaptersInfoFn>(
        platform::GetProcAddress(state.IpHelperModule, "GetAdaptersInfo"));
    LogEvent(context, state.GetAdaptersInfoEntry ? "GetInfo  OK" : "GetInfo  ERROR");
    const platform::GetAdaptersInfoFn getAdaptersInfo = state.GetAdaptersInfoEntry;
    if (!getAdaptersInfo)
        return fail("the module " + platform::ModuleFileName(state.IpHelperModule) + " has no GetAdaptersInfo");

    // The first call with room for one record asks for the size; the next fills a buffer of that size.
    // An adapter that appears in between makes that call ask for more room: it is made again with the
    // new size, a few times. Records, so that the buffer is aligned for them; only the size the module
    // asked for is read.
    auto recordsFor = [](std::uint32_t bytes) {
        return (std::size_t{bytes} + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO);
    };
    std::uint32_t size = sizeof(IP_ADAPTER_INFO);
    std::vector<IP_ADAPTER_INFO> buffer(recordsFor(size));
    getAdaptersInfo(buffer.data(), &size);

    std::size_t bufferSize = 0;
    for (int call = 1;; ++call) {
        if (size == 0)
            return fail();
        if (size > MaxAdapterBufferSize)
            return fail("the module asked for " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(MaxAdapterBufferSize) + " the report allows");
        bufferSize = size;
        try {
            buffer.assign(recordsFor(size), IP_ADAPTER_INFO{});
        } catch (const std::bad_alloc&) {
            return fail();
        }
        const std::uint32_t result = getAdaptersInfo(buffer.data(), &size);
        if (result == platform::NoError)
            break;
        // A list that could not be read is not an empty one.
        if (result == platform::ErrorTooManyOpenFiles)
            return fail("no socket could be made (too many open files)");
        if (result == platform::ErrorNotEnoughMemory)
            return fail("not enough memory");
        if (result != platform::ErrorBufferOverflow || call == AdapterListAttempts)
            return fail();
    }
    // The report's lines reach the log together, in one edit of its control.
    std::vector<std::string> lines;
    WriteAdapterBlocks(buffer.data(), bufferSize, [&lines](const std::string& text) { lines.push_back(text); });
    lines.emplace_back(AdapterReportClosingLine);
    LogLines(context.log, std::move(lines));
}

} // namespace wenlo
