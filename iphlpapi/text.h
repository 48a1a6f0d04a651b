#pragma once
// Small text helpers shared by the module's readers of files and of the kernel's own text.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wenlo::iphlpapi {

/// Whether c is a blank: white space of the C locale.
inline bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/// The text up to the next line break, without it; text is left after the break.
std::string_view TakeLine(std::string_view& text);

/// The text without blanks (white space of the C locale) at either end.
std::string_view Trim(std::string_view text);

/// A decimal number that is the whole text; nothing otherwise.
template <typename T> std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// Dotted-decimal IPv4 text to network byte order; nothing when it is not exactly that.
std::optional<std::uint32_t> ParseIpv4(std::string_view text);

} // namespace wenlo::iphlpapi
