#include "iphlpapi/sources.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wenlo::iphlpapi {

namespace {

constexpr std::size_t LeaseFileCap = 1024 * 1024;
constexpr std::size_t FolderEntries = 4096;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string_view TakeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

namespace {

/// One token of dhclient's configuration syntax; quoted text is a value, never punctuation or a keyword.
struct Token {
    std::string_view text;
    bool quoted = false;

    bool Is(std::string_view word) const { return !quoted && text == word; }
};

/// Splits dhclient's configuration syntax into tokens: words, quoted strings (without quotes), and the
/// punctuation { } ; as tokens of their own. Comments run from # to the end of the line.
std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // NUL bytes are what a write cut short leaves behind it: they part words as blanks do.
        if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}' || c == ';') {
            tokens.push_back({text.substr(i, 1)});
            ++i;
        } else if (c == '"') {
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"' && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                ++i;
            }
            tokens.push_back({text.substr(start, std::min(i, text.size()) - start), true});
            if (i < text.size())
                ++i;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '\0' &&
                   text[i] != '{' && text[i] != '}' && text[i] != ';' && text[i] != '"' && text[i] != '#')
                ++i;
            tokens.push_back({text.substr(start, i - start)});
        }
    }
    return tokens;
}

/// "2 2024/01/31 12:00:00" (weekday, date, time, UTC) or "epoch 1706702400".
std::optional<std::int64_t> ParseDhclientTime(const std::vector<std::string_view>& words) {
    if (words.size() == 2 && words[0] == "epoch")
        return ParseLeaseEpoch(words[1]);
    if (words.size() != 3)
        return std::nullopt;
    int year, month, day, hour, minute, second;
    char s1, s2, s3, s4;
    const std::string date(words[1]), clock(words[2]);
    if (std::sscanf(date.c_str(), "%d%c%d%c%d", &year, &s1, &month, &s2, &day) != 5 || s1 != '/' || s2 != '/' ||
        std::sscanf(clock.c_str(), "%d%c%d%c%d", &hour, &s3, &minute, &s4, &second) != 5 || s3 != ':' || s4 != ':')
        return std::nullopt;
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return LeaseEpoch(static_cast<std::int64_t>(timegm(&tm)));
}

/// Addresses of a list option: "10.0.0.1, 10.0.0.2" arrives as words with commas in them.
std::vector<std::uint32_t> ParseAddressList(const std::vector<std::string_view>& words) {
    std::vector<std::uint32_t> result;
    for (std::string_view word : words) {
        while (!word.empty()) {
            const std::size_t comma = word.find(',');
            if (auto address = ParseIpv4(Trim(word.substr(0, comma))))
                result.push_back(*address);
            if (comma == std::string_view::npos)
                break;
            word.remove_prefix(comma + 1);
        }
    }
    return result;
}

struct Block {
    std::string_view interface;
    Lease lease;
};

void ApplyStatement(const std::vector<std::string_view>& st, Block& block) {
    if (st.empty())
        return;
    const std::vector<std::string_view> rest(st.begin() + 1, st.end());
    if (st[0] == "interface" && st.size() == 2) {
        block.interface = st[1];
    } else if (st[0] == "fixed-address" && st.size() == 2) {
        block.lease.address = ParseIpv4(st[1]).value_or(0);
    } else if (st[0] == "expire") {
        block.lease.expires = ParseDhclientTime(rest);
    } else if (st[0] == "option" && st.size() >= 3) {
        const std::vector<std::string_view> values(st.begin() + 2, st.end());
        if (st[1] == "dhcp-server-identifier" && values.size() == 1) {
            block.lease.server = ParseIpv4(values[0]).value_or(0);
        } else if (st[1] == "dhcp-lease-time" && values.size() == 1) {
            block.lease.seconds = ParseLeaseSeconds(values[0]);
        } else if (st[1] == "netbios-name-servers") {
            block.lease.wins = ParseAddressList(values);
        }
    }
}

/// Calls f(block) for each complete lease block of a dhclient lease file, in file order. A block that
/// another one interrupts was cut off (a write that did not finish) and is skipped.
template <typename F> void ForEachDhclientBlock(std::string_view text, F&& f) {
    const std::vector<Token> tokens = Tokenize(text);
    auto opensBlock = [&](std::size_t at) {
        return at + 1 < tokens.size() && tokens[at].Is("lease") && tokens[at + 1].Is("{");
    };
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (!opensBlock(i)) {
            ++i;
            continue;
        }
        i += 2;
        Block block;
        std::vector<std::string_view> statement;
        int depth = 1;
        while (i < tokens.size() && depth > 0 && !opensBlock(i)) {
            const Token& token = tokens[i++];
            if (token.Is("{")) {
                ++depth;
                statement.clear();
            } else if (token.Is("}")) {
                --depth;
                statement.clear();
            } else if (token.Is(";")) {
                if (depth == 1)
                    ApplyStatement(statement, block);
                statement.clear();
            } else {
                statement.push_back(token.text);
            }
        }
        if (depth == 0)
            f(block);
    }
}

/// The names in the open folder fd, sorted; at most FolderEntries of them. Read with getdents64 straight
/// into one buffer (opendir would also ask the folder's status, which is not needed).
std::vector<std::string> ListFolder(int fd) {
    std::vector<std::string> names;
    alignas(dirent64) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got && names.size() < FolderEntries;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        if (names.size() >= FolderEntries)
            break;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::binary_search(names.begin(), names.end(), name);
}

/// A connection's id as NetworkManager writes it into file names: 36 characters of hexadecimal digits and
/// four dashes, or, from old configurations, 40 hexadecimal digits.
bool NetworkManagerUuid(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '-' || std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    const auto dashes = std::count(text.begin(), text.end(), '-');
    return (text.size() == 36 && dashes == 4) || (text.size() == 40 && dashes == 0);
}

/// The files among names, in the open folder fd, that NetworkManager keeps for the interface's IPv4 leases
/// (<client>-<connection id>-<interface>.lease), newest first; of several, those that are not regular files
/// are left out (the reader skips a single one). The whole name is matched: the file of "x-w0" is not one
/// of "w0".
std::vector<std::string> NetworkManagerLeaseFiles(int fd, const std::vector<std::string>& names,
                                                  std::string_view client, std::string_view interface) {
    const std::string prefix = std::string(client) + "-";
    const std::string suffix = "-" + std::string(interface) + ".lease";
    std::vector<std::pair<std::int64_t, std::string>> found;
    // Sorted names: those with the prefix are one run.
    for (auto it = std::lower_bound(names.begin(), names.end(), prefix); it != names.end() && it->starts_with(prefix);
         ++it) {
        const std::string_view name = *it;
        if (name.size() < prefix.size() + suffix.size() || !name.ends_with(suffix) ||
            !NetworkManagerUuid(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())))
            continue;
        found.emplace_back(0, *it);
    }
    // Only several files need their times, to put the newest first.
    if (found.size() > 1)
        for (auto& [time, name] : found) {
            struct stat st {};
            time = fstatat(fd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode) ? std::int64_t(st.st_mtime) : -1;
        }
    std::erase_if(found, [](const auto& entry) { return entry.first < 0; });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> files;
    for (auto& [time, name] : found)
        files.push_back(std::move(name));
    return files;
}

} // namespace

bool SafeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<std::int64_t> LeaseEpoch(std::int64_t seconds) {
    if (seconds < 0 || seconds > LatestLeaseEpoch)
        return std::nullopt;
    return seconds;
}

std::optional<std::int64_t> ParseLeaseEpoch(std::string_view text) {
    const auto value = ParseNumber<std::int64_t>(text);
    return value ? LeaseEpoch(*value) : std::nullopt;
}

std::optional<std::int64_t> ParseLeaseSeconds(std::string_view text) {
    const auto value = ParseNumber<std::int64_t>(text);
    if (!value || *value < 0 || *value > LongestLease)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> LeaseObtained(const Lease& lease) {
    if (!lease.expires || !lease.seconds)
        return std::nullopt;
    const std::int64_t expires = *lease.expires, seconds = *lease.seconds;
    // Both checked before subtracting: a value set by hand may be anything.
    if (expires < 0 || expires > LatestLeaseEpoch || seconds < 0 || seconds > LongestLease || seconds > expires)
        return std::nullopt;
    return expires - seconds;
}

bool AcceptableLease(const Lease& lease, const std::vector<std::uint32_t>& addresses) {
    return lease.address == 0 || std::find(addresses.begin(), addresses.end(), lease.address) != addresses.end();
}

const SourcePaths& SystemPaths() {
    static const SourcePaths paths;
    return paths;
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, bool tail) {
    return ReadSmallFileAt(AT_FDCWD, path, maxBytes, tail);
}

std::optional<std::string> ReadSmallFileAt(int dirfd, const std::string& path, std::size_t maxBytes, bool tail) {
    const int fd = openat(dirfd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        if (!tail || lseek(fd, st.st_size - static_cast<off_t>(maxBytes), SEEK_SET) < 0) {
            close(fd);
            return std::nullopt;
        }
    }
    // Room for the size the file has now and a byte more, to see whether it grew meanwhile; grown as it
    // turns out longer (files in /proc tell no size), never beyond maxBytes.
    const std::size_t expected = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) + 1, maxBytes);
    std::string text;
    text.resize(std::max<std::size_t>(expected, std::min<std::size_t>(4096, maxBytes)));
    std::size_t used = 0;
    while (used < maxBytes) {
        // A regular file that gave all the bytes it had is at its end: no read to learn that.
        if (st.st_size > 0 && used < text.size() && used >= static_cast<std::uint64_t>(st.st_size))
            break;
        if (used == text.size())
            text.resize(std::min(maxBytes, text.size() * 2));
        const ssize_t n = read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(used);
    return text;
}

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    std::uint32_t value = 0;
    int parts = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const auto octet = ParseNumber<unsigned>(part);
        if (!octet || *octet > 255)
            return std::nullopt;
        value = (value << 8) | *octet;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    if (parts != 4)
        return std::nullopt;
    return htonl(value);
}

std::optional<Lease> ParseDhclientLeases(std::string_view text, std::string_view interface, bool anyInterface,
                                         const std::vector<std::uint32_t>& acceptable) {
    std::optional<Lease> last;
    ForEachDhclientBlock(text, [&](const Block& block) {
        const bool forUs = block.interface.empty() ? anyInterface : block.interface == interface;
        if (forUs && (acceptable.empty() || AcceptableLease(block.lease, acceptable)))
            last = block.lease;
    });
    return last;
}

std::optional<Lease> ParseNetworkdLease(std::string_view text) {
    Lease lease;
    bool any = false;
    while (!text.empty()) {
        const std::string_view line = Trim(TakeLine(text));
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "ADDRESS") {
            lease.address = ParseIpv4(value).value_or(0);
            any = true;
        } else if (key == "SERVER_ADDRESS") {
            lease.server = ParseIpv4(value).value_or(0);
            any = lease.server != 0 || any;
        } else if (key == "LIFETIME") {
            lease.seconds = ParseLeaseSeconds(value);
        }
    }
    if (!any)
        return std::nullopt;
    return lease;
}

std::vector<std::uint32_t> ParseSambaWins(std::string_view text) {
    std::vector<std::uint32_t> servers;
    bool inGlobal = false;
    std::string logical;
    auto handle = [&](std::string_view line) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            return;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            std::string section(Trim(line.substr(1, close == std::string_view::npos ? line.size() : close - 1)));
            std::transform(section.begin(), section.end(), section.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            inGlobal = section == "global";
            return;
        }
        const std::size_t eq = line.find('=');
        if (!inGlobal || eq == std::string_view::npos)
            return;
        // Samba ignores case, blanks and underscores in parameter names.
        std::string key;
        for (char c : line.substr(0, eq))
            if (!std::isspace(static_cast<unsigned char>(c)) && c != '_')
                key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (key != "winsserver")
            return;
        servers.clear();
        std::string_view value = line.substr(eq + 1);
        while (!value.empty()) {
            const std::size_t sep = value.find_first_of(" \t,");
            std::string_view item = value.substr(0, sep);
            value.remove_prefix(sep == std::string_view::npos ? value.size() : sep + 1);
            if (item.empty())
                continue;
            // An entry may carry a tag: "tag:address".
            if (const std::size_t colon = item.rfind(':'); colon != std::string_view::npos)
                item.remove_prefix(colon + 1);
            if (auto address = ParseIpv4(item))
                servers.push_back(*address);
        }
    };
    while (!text.empty()) {
        std::string_view line = TakeLine(text);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\\') {
            logical.append(line.substr(0, line.size() - 1));
            logical.push_back(' ');
            continue;
        }
        logical.append(line);
        handle(logical);
        logical.clear();
    }
    if (!logical.empty())
        handle(logical);
    return servers;
}

std::string ParseUdevModel(std::string_view text) {
    std::string vendor, model;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        if (line.starts_with("E:ID_VENDOR_FROM_DATABASE="))
            vendor = Trim(line.substr(26));
        else if (line.starts_with("E:ID_MODEL_FROM_DATABASE="))
            model = Trim(line.substr(25));
    }
    std::string joined = vendor;
    if (!model.empty())
        joined += (joined.empty() ? "" : " ") + model;
    for (char& c : joined)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return joined;
}

LeaseFiles::~LeaseFiles() {
    for (const Folder* folder : {&networkd_, &dhclient_, &networkManager_})
        if (folder->fd >= 0)
            close(folder->fd);
}

const std::vector<std::string>& LeaseFiles::Names(Folder& folder, const std::string& path) {
    if (!folder.listed) {
        folder.listed = true;
        // Kept open: the files in it are opened from it.
        folder.fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder.fd >= 0)
            folder.names = ListFolder(folder.fd);
    }
    return folder.names;
}

std::optional<Lease> LeaseFiles::Find(int ifindex, const std::string& interface,
                                      const std::vector<std::uint32_t>& addresses) {
    if (!SafeName(interface) || addresses.empty())
        return std::nullopt;
    auto networkdStyle = [&](const Folder& folder, const std::string& name) -> std::optional<Lease> {
        if (auto text = ReadSmallFileAt(folder.fd, name, LeaseFileCap))
            if (auto lease = ParseNetworkdLease(*text); lease && AcceptableLease(*lease, addresses))
                return lease;
        return std::nullopt;
    };
    auto dhclientStyle = [&](const Folder& folder, const std::string& name, bool anyInterface) -> std::optional<Lease> {
        if (auto text = ReadSmallFileAt(folder.fd, name, LeaseFileCap, true))
            return ParseDhclientLeases(*text, interface, anyInterface, addresses);
        return std::nullopt;
    };

    if (const std::string name = std::to_string(ifindex); Listed(Names(networkd_, paths_.networkdLeases), name))
        if (auto lease = networkdStyle(networkd_, name))
            return lease;

    const std::vector<std::string>& dhclient = Names(dhclient_, paths_.dhclientDir);
    if (const std::string name = "dhclient." + interface + ".leases"; Listed(dhclient, name))
        if (auto lease = dhclientStyle(dhclient_, name, true))
            return lease;
    if (!sharedRead_) {
        sharedRead_ = true;
        if (Listed(dhclient, "dhclient.leases"))
            if (auto text = ReadSmallFileAt(dhclient_.fd, "dhclient.leases", LeaseFileCap, true))
                ForEachDhclientBlock(*text, [&](const Block& block) {
                    // A shared file: blocks that name no interface belong to none.
                    if (!block.interface.empty())
                        shared_.emplace_back(std::string(block.interface), block.lease);
                });
    }
    std::optional<Lease> last;
    for (const auto& [name, lease] : shared_)
        if (name == interface && AcceptableLease(lease, addresses))
            last = lease;
    if (last)
        return last;

    const std::vector<std::string>& networkManager = Names(networkManager_, paths_.networkManagerDir);
    for (const std::string& name : NetworkManagerLeaseFiles(networkManager_.fd, networkManager, "dhclient", interface))
        if (auto lease = dhclientStyle(networkManager_, name, true))
            return lease;
    for (const std::string& name : NetworkManagerLeaseFiles(networkManager_.fd, networkManager, "internal", interface))
        if (auto lease = networkdStyle(networkManager_, name))
            return lease;
    return std::nullopt;
}

} // namespace wenlo::iphlpapi
