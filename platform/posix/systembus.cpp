#include "platform/posix/systembus.h"

#include <sys/un.h>

#include <optional>
#include <string_view>

namespace wenlo::sysbus {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes an address may hold as they are; every other byte of a value is written as %xx.
bool OptionallyEscaped(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '/' || c == '.' || c == '\\' || c == '*';
}

// A value of a bus address with its %xx escapes undone; nothing when an escape is malformed or a byte that
// must be escaped stands as it is (libdbus refuses such an address too).
std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            if (!OptionallyEscaped(value[i]))
                return std::nullopt;
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = HexDigit(value[i + 1]);
        const int low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The path as a bus address writes it: every byte but the few that need no escape as %xx.
std::string Escape(std::string_view path) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : path) {
        if (OptionallyEscaped(c)) {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += Hex[b >> 4];
            out += Hex[b & 15];
        }
    }
    return out;
}

// The socket path of one address when it is a unix:path= address this program uses; nothing otherwise.
std::optional<std::string> UnixPath(std::string_view address) {
    constexpr std::string_view Transport = "unix:";
    if (!address.starts_with(Transport))
        return std::nullopt;
    std::string_view keys = address.substr(Transport.size());
    std::optional<std::string> path;
    while (!keys.empty()) {
        const std::size_t comma = keys.find(',');
        const std::string_view pair = keys.substr(0, comma);
        keys.remove_prefix(comma == std::string_view::npos ? keys.size() : comma + 1);
        if (pair.starts_with("path=") && !path) {
            path = Unescape(pair.substr(5));
            if (!path)
                return std::nullopt;
        } else if (!pair.starts_with("guid=") || !Unescape(pair.substr(5))) {
            return std::nullopt; // abstract=, tmpdir=, dir=, runtime=, a second path=, or a key unknown here
        }
    }
    if (!path || path->empty() || (*path)[0] != '/' || path->size() >= sizeof(sockaddr_un{}.sun_path) ||
        path->find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

} // namespace

Choice Choose(const char* variable) {
    Choice choice;
    std::string_view addresses = variable ? variable : "";
    while (!addresses.empty()) {
        const std::size_t semicolon = addresses.find(';');
        const std::string_view address = addresses.substr(0, semicolon);
        addresses.remove_prefix(semicolon == std::string_view::npos ? addresses.size() : semicolon + 1);
        if (address.empty())
            continue;
        if (auto path = UnixPath(address)) {
            if (choice.path.empty())
                choice.path = std::move(*path);
            continue;
        }
        choice.passedOver.emplace_back(address);
    }
    if (choice.path.empty())
        choice.path = WellKnownSocket;
    choice.address = "unix:path=" + Escape(choice.path);
    return choice;
}

} // namespace wenlo::sysbus
