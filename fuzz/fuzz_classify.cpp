// Arbitrary texts through ClassifyAddress: the answer is always one of the three comments, and for a
// plain dotted-decimal address it is the one the address's value says.

#include "inspect/address.h"
#include "fuzz/invariant.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

using wenlo::fuzz::check;

namespace {

/// The value of an address written as four decimal numbers 0..255 without leading zeros.
std::optional<std::uint32_t> plainAddress(std::string_view text) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text[0] != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned octet = 0;
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
            octet = octet * 10 + static_cast<unsigned>(text[digits++] - '0');
        if (digits == 0 || digits > 3 || octet > 255 || (digits > 1 && text[0] == '0'))
            return std::nullopt;
        value = value << 8 | octet;
        text.remove_prefix(digits);
    }
    if (!text.empty())
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wenlo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view kind = ClassifyAddress(text);
    check(kind == CommentLan || kind == CommentLocal || kind == CommentInternet, "not one of the three comments", text);
    if (text.starts_with("10.") || text.starts_with("192.168"))
        check(kind == CommentLan, "a 10. or 192.168 address is not LAN", text);
    check((kind == CommentLocal) == (text == "127.0.0.1"), "Local for anything but 127.0.0.1", text);
    if (const auto value = plainAddress(text)) {
        const bool lan = (*value >> 24) == 10 || (*value >> 20) == 0xAC1 || (*value >> 16) == 0xC0A8;
        const std::string_view expected = lan ? CommentLan : *value == 0x7F000001 ? CommentLocal : CommentInternet;
        check(kind == expected, "the comment does not match the address's value", text);
    }
    return 0;
}
