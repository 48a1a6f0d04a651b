/*
 * Splits text into lines, trims C-locale blanks and reads strict dotted-decimal IPv4, working on
 * views of the caller's text.
 */
#include "iphlpapi/text.h"

#include <arpa/inet.h>

namespace wenlo::iphlpapi {

std::string_view TakeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // With no line break left, the whole rest is the line and text is left empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    std::uint32_t value = 0;
    unsigned octet = 0;
    int digits = 0, parts = 0;
    for (const char c : text) {
        if (c == '.') {
            // A dot with no digits before it, or a fourth dot, rejects the text, so "1..2.3" and
            // "1.2.3.4.5" give nothing.
            if (digits == 0 || ++parts == 4)
                return std::nullopt;
            value = (value << 8) | octet;
            octet = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            octet = octet * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
        if (octet > 255)
            return std::nullopt;
    }
    if (digits == 0 || parts != 3)
        return std::nullopt;
    return htonl((value << 8) | octet);
}

} // namespace wenlo::iphlpapi
