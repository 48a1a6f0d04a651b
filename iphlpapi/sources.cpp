#include "iphlpapi/sources.h"

#include "iphlpapi/dhclient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wenlo::iphlpapi {

using platform::UniqueFd;
using namespace std::string_view_literals;

namespace {

constexpr std::size_t LeaseFileCap = 1024 * 1024;
/// A DHCP message is at most 576 bytes unless the client allowed a larger one; never more than a datagram.
constexpr std::size_t DhcpMessageCap = 64 * 1024;
constexpr std::size_t FolderEntries = 4096;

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

/// A folder's names as listed before, with the status the folder had then.
struct Listing {
    dev_t device;
    ino_t inode;
    timespec modified, changed;
    std::shared_ptr<const std::vector<std::string>> names;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/// The names in the folder at path, sorted: from an earlier listing while the folder's status has not changed
/// since, else listed now (and kept when its last change is more than two seconds before now). Nothing when
/// it is not a folder that can be read.
std::shared_ptr<const std::vector<std::string>> ListedNames(const std::string& path, std::int64_t now) {
    static const auto none = std::make_shared<const std::vector<std::string>>();
    // Never destroyed: a listing may run while the process exits.
    static auto* listings = new std::map<std::string, Listing>;
    static std::mutex mutex;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return none;
    {
        std::lock_guard lock(mutex);
        const auto it = listings->find(path);
        if (it != listings->end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
            SameTime(it->second.modified, st.st_mtim) && SameTime(it->second.changed, st.st_ctim))
            return it->second.names;
    }
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return none;
    auto names = std::make_shared<const std::vector<std::string>>(ListFolder(fd.Get()));
    if (st.st_mtim.tv_sec + 2 < now && st.st_ctim.tv_sec + 2 < now) {
        std::lock_guard lock(mutex);
        if (listings->size() >= 64) // a few folders in a process; more only from tests' own folders
            listings->clear();
        (*listings)[path] = Listing{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, names};
    }
    return names;
}

/// A small file's text as read before, with the status the file had then.
struct KeptFile {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified, changed;
    std::string text;
};

/// A lease file's text, as ReadSmallFileAt reads it: from an earlier reading while the file's status has not
/// changed since, else read now (and kept when it is small and its last change is more than two seconds before
/// now, as for folders). modified receives its modification time.
std::optional<std::string> ReadLeaseFile(const std::string& path, std::size_t maxBytes, bool tail,
                                         std::int64_t* modified, std::int64_t now) {
    constexpr std::size_t KeptBytes = 16 * 1024, KeptFiles = 128;
    static auto* kept = new std::map<std::string, KeptFile>; // never destroyed, as the listings
    static std::mutex mutex;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (modified)
        *modified = st.st_mtime;
    {
        std::lock_guard lock(mutex);
        const auto it = kept->find(path);
        if (it != kept->end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
            it->second.size == st.st_size && SameTime(it->second.modified, st.st_mtim) &&
            SameTime(it->second.changed, st.st_ctim))
            return it->second.text;
    }
    auto text = ReadSmallFileAt(AT_FDCWD, path, maxBytes, tail);
    if (text && text->size() <= KeptBytes && static_cast<std::uint64_t>(st.st_size) == text->size() &&
        st.st_mtim.tv_sec + 2 < now && st.st_ctim.tv_sec + 2 < now) {
        std::lock_guard lock(mutex);
        if (kept->size() >= KeptFiles)
            kept->clear();
        (*kept)[path] = KeptFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, *text};
    }
    return text;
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

/// The files among names, in folder (a path with a slash at its end), that NetworkManager keeps for the
/// interface's IPv4 leases (<client>-<connection id>-<interface>.lease), newest first; of several, those that
/// are not regular files are left out (the reader skips a single one). The whole name is matched: the file of
/// "x-w0" is not one of "w0".
std::vector<std::string> NetworkManagerLeaseFiles(const std::string& folder, const std::vector<std::string>& names,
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
            time = stat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::int64_t(st.st_mtime) : -1;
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
    if (lease.obtained)
        return LeaseEpoch(*lease.obtained);
    if (!lease.expires || !lease.seconds)
        return std::nullopt;
    const std::int64_t expires = *lease.expires, seconds = *lease.seconds;
    // Both checked before subtracting: a value set by hand may be anything.
    if (expires < 0 || expires > LatestLeaseEpoch || seconds < 0 || seconds > LongestLease || seconds > expires)
        return std::nullopt;
    return expires - seconds;
}

bool LeaseInForce(const Lease& lease, std::int64_t now) {
    return !lease.expires || *lease.expires > now;
}

void DateFromStore(Lease& lease, std::int64_t modified) {
    const auto obtained = LeaseEpoch(modified);
    if (!obtained)
        return;
    lease.obtained = obtained;
    if (lease.seconds && *lease.seconds < LongestLease)
        lease.expires = LeaseEpoch(*obtained + *lease.seconds);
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

std::optional<std::string> ReadSmallFileAt(int dirfd, const std::string& path, std::size_t maxBytes, bool tail,
                                           std::int64_t* modified) {
    const UniqueFd fd(openat(dirfd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid())
        return std::nullopt;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (modified)
        *modified = st.st_mtime;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes &&
        (!tail || lseek(fd.Get(), st.st_size - static_cast<off_t>(maxBytes), SEEK_SET) < 0))
        return std::nullopt;
    // Room for the size the file has now and a byte more, to see whether it grew meanwhile; grown as it
    // turns out longer (files in /proc tell no size), never beyond maxBytes.
    const std::size_t expected = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) + 1, maxBytes);
    std::string text;
    // A file that tells no size (those in /proc) starts with a page's room.
    text.resize(st.st_size > 0 ? expected : std::min<std::size_t>(4096, maxBytes));
    std::size_t used = 0;
    while (used < maxBytes) {
        // A regular file that gave all the bytes it had is at its end: no read to learn that.
        if (st.st_size > 0 && used < text.size() && used >= static_cast<std::uint64_t>(st.st_size))
            break;
        if (used == text.size())
            text.resize(std::min(maxBytes, text.size() * 2));
        const ssize_t n = read(fd.Get(), text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return text;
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

std::optional<Lease> ParseDhcpcdLease(std::string_view bytes) {
    // The BOOTP header: yiaddr at 16, siaddr at 20; the magic cookie at 236, then the options.
    constexpr std::size_t Options = 240;
    auto address = [](std::string_view at) {
        std::uint32_t value = 0;
        std::memcpy(&value, at.data(), sizeof value);
        return value;
    };
    if (bytes.size() < Options || bytes[0] != 2 || bytes.substr(236, 4) != "\x63\x82\x53\x63"sv)
        return std::nullopt;
    Lease lease;
    lease.address = address(bytes.substr(16, 4));
    bool ack = false;
    // An option may come in several pieces, which are joined (RFC 3396).
    std::string wins;
    for (std::string_view area = bytes.substr(Options); !area.empty();) {
        const auto code = static_cast<unsigned char>(area[0]);
        if (code == 0) {
            area.remove_prefix(1);
            continue;
        }
        if (code == 255 || area.size() < 2 || area.size() < 2u + static_cast<unsigned char>(area[1]))
            break;
        const std::string_view value = area.substr(2, static_cast<unsigned char>(area[1]));
        area.remove_prefix(2 + value.size());
        if (code == 53 && value.size() == 1)
            ack = value[0] == 5; // DHCPACK
        else if (code == 54 && value.size() == 4)
            lease.server = address(value);
        else if (code == 51 && value.size() == 4)
            lease.seconds = static_cast<std::int64_t>(ntohl(address(value)));
        else if (code == 44)
            wins.append(value);
    }
    if (!ack || lease.address == 0)
        return std::nullopt;
    if (lease.server == 0)
        lease.server = address(bytes.substr(20, 4));
    for (std::size_t at = 0; at + 4 <= wins.size(); at += 4)
        lease.wins.push_back(address(std::string_view(wins).substr(at, 4)));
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

const std::vector<std::string>& LeaseFiles::Names(Folder& folder, const std::string& path) {
    if (!folder.listed) {
        folder.listed = true;
        folder.path = path + "/";
        folder.names = ListedNames(path, now_);
    }
    return *folder.names;
}

std::optional<std::string> LeaseFiles::Read(const Folder& folder, const std::string& name, std::size_t maxBytes,
                                            bool tail, std::int64_t* modified) const {
    return ReadLeaseFile(folder.path + name, maxBytes, tail, modified, now_);
}

std::optional<Lease> LeaseFiles::Find(int ifindex, const std::string& interface,
                                      const std::vector<std::uint32_t>& addresses) {
    if (!SafeName(interface) || addresses.empty())
        return std::nullopt;
    std::optional<Lease> best;
    std::int64_t bestObtained = -1;
    auto consider = [&](std::optional<Lease> lease) {
        if (!lease || !AcceptableLease(*lease, addresses) || !LeaseInForce(*lease, now_))
            return;
        const std::int64_t obtained = LeaseObtained(*lease).value_or(-1);
        if (!best || obtained > bestObtained) {
            best = std::move(lease);
            bestObtained = obtained;
        }
    };
    // Files that tell the lease's length but not its times are written when the lease is bound.
    auto networkdStyle = [&](const Folder& folder, const std::string& name) -> std::optional<Lease> {
        std::int64_t modified = -1;
        auto text = Read(folder, name, LeaseFileCap, false, &modified);
        auto lease = text ? ParseNetworkdLease(*text) : std::nullopt;
        if (lease)
            DateFromStore(*lease, modified);
        return lease;
    };
    auto dhclientStyle = [&](const Folder& folder, const std::string& name) -> std::optional<Lease> {
        if (auto text = Read(folder, name, LeaseFileCap, true))
            return ParseDhclientLeases(*text, interface, true, addresses);
        return std::nullopt;
    };

    if (const std::string name = std::to_string(ifindex); Listed(Names(networkd_, paths_.networkdLeases), name))
        consider(networkdStyle(networkd_, name));

    // dhclient's own files, as Debian's ifupdown and Fedora's scripts name them, then the shared ones.
    const std::vector<std::string>& dhclient = Names(dhclient_, paths_.dhclientDir);
    const std::vector<std::string>& dhclientAlt = Names(dhclientAlt_, paths_.dhclientAltDir);
    if (const std::string name = "dhclient." + interface + ".leases"; Listed(dhclient, name))
        consider(dhclientStyle(dhclient_, name));
    for (const std::string& name : {"dhclient." + interface + ".leases", "dhclient-" + interface + ".leases"})
        if (Listed(dhclientAlt, name))
            consider(dhclientStyle(dhclientAlt_, name));
    if (!sharedRead_) {
        sharedRead_ = true;
        for (Folder* folder : {&dhclient_, &dhclientAlt_})
            if (Listed(*folder->names, "dhclient.leases"))
                if (auto text = Read(*folder, "dhclient.leases", LeaseFileCap, true)) {
                    // A shared file: blocks that name no interface belong to none.
                    auto leases = ParseNamedDhclientLeases(*text);
                    std::move(leases.begin(), leases.end(), std::back_inserter(shared_));
                }
    }
    // The last block of the interface's address in the shared files.
    std::optional<Lease> last;
    for (const auto& [name, lease] : shared_)
        if (name == interface && AcceptableLease(lease, addresses))
            last = lease;
    consider(last);

    const std::vector<std::string>& networkManager = Names(networkManager_, paths_.networkManagerDir);
    for (const char* client : {"dhclient", "internal"})
        for (const std::string& name :
             NetworkManagerLeaseFiles(networkManager_.path, networkManager, client, interface)) {
            auto lease = *client == 'd' ? dhclientStyle(networkManager_, name) : networkdStyle(networkManager_, name);
            if (lease)
                lease->networkManager = true;
            consider(std::move(lease));
        }

    if (const std::string name = interface + ".lease"; Listed(Names(dhcpcd_, paths_.dhcpcdDir), name)) {
        std::int64_t modified = -1;
        auto bytes = Read(dhcpcd_, name, DhcpMessageCap, false, &modified);
        auto lease = bytes ? ParseDhcpcdLease(*bytes) : std::nullopt;
        if (lease)
            DateFromStore(*lease, modified);
        consider(std::move(lease));
    }
    return best;
}

} // namespace wenlo::iphlpapi
