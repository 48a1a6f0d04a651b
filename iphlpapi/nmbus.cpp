#include "iphlpapi/nmbus.h"

#include "platform/posix/systembus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace wenlo::iphlpapi {

namespace {

// The few parts of libdbus's C interface used here, declared as the library defines them.
struct DBusConnection;
struct DBusMessage;
// NOLINTNEXTLINE(readability-identifier-naming): libdbus's name
using dbus_bool_t = std::uint32_t;
struct DBusError {
    const char* name;
    const char* message;
    unsigned int dummy;
    void* padding1;
};
struct DBusMessageIter {
    void* storage[16]; // larger than the library's 72 bytes, same alignment
};
constexpr int TypeInvalid = 0;
constexpr int TypeBoolean = 'b';
constexpr int TypeString = 's';
constexpr int TypeObjectPath = 'o';
constexpr int TypeVariant = 'v';
constexpr int TypeArray = 'a';
constexpr int TypeDictEntry = 'e';

struct Bus {
    void* library = nullptr;
    void (*errorInit)(DBusError*) = nullptr;
    void (*errorFree)(DBusError*) = nullptr;
    DBusConnection* (*openPrivate)(const char*, DBusError*) = nullptr;
    dbus_bool_t (*readWrite)(DBusConnection*, int) = nullptr;
    dbus_bool_t (*isAuthenticated)(DBusConnection*) = nullptr;
    dbus_bool_t (*isConnected)(DBusConnection*) = nullptr;
    void (*setExitOnDisconnect)(DBusConnection*, dbus_bool_t) = nullptr;
    void (*close)(DBusConnection*) = nullptr;
    void (*connectionUnref)(DBusConnection*) = nullptr;
    DBusMessage* (*newMethodCall)(const char*, const char*, const char*, const char*) = nullptr;
    void (*setAutoStart)(DBusMessage*, dbus_bool_t) = nullptr;
    dbus_bool_t (*appendArgs)(DBusMessage*, int, ...) = nullptr;
    DBusMessage* (*sendWithReplyAndBlock)(DBusConnection*, DBusMessage*, int, DBusError*) = nullptr;
    void (*messageUnref)(DBusMessage*) = nullptr;
    dbus_bool_t (*iterInit)(DBusMessage*, DBusMessageIter*) = nullptr;
    int (*iterArgType)(DBusMessageIter*) = nullptr;
    void (*iterRecurse)(DBusMessageIter*, DBusMessageIter*) = nullptr;
    dbus_bool_t (*iterNext)(DBusMessageIter*) = nullptr;
    void (*iterGetBasic)(DBusMessageIter*, void*) = nullptr;
    dbus_bool_t (*validateUtf8)(const char*, DBusError*) = nullptr;
    dbus_bool_t (*validatePath)(const char*, DBusError*) = nullptr;

    bool Ready() const { return library != nullptr; }
};

template <typename F> bool Bind(void* library, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

/// libdbus, loaded once and kept for the life of the process.
const Bus& LoadedBus() {
    static const Bus loaded = [] {
        Bus b;
        void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return b;
        const bool all = Bind(library, b.errorInit, "dbus_error_init") &&
                         Bind(library, b.errorFree, "dbus_error_free") &&
                         Bind(library, b.openPrivate, "dbus_connection_open_private") &&
                         Bind(library, b.readWrite, "dbus_connection_read_write") &&
                         Bind(library, b.isAuthenticated, "dbus_connection_get_is_authenticated") &&
                         Bind(library, b.isConnected, "dbus_connection_get_is_connected") &&
                         Bind(library, b.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect") &&
                         Bind(library, b.close, "dbus_connection_close") &&
                         Bind(library, b.connectionUnref, "dbus_connection_unref") &&
                         Bind(library, b.newMethodCall, "dbus_message_new_method_call") &&
                         Bind(library, b.setAutoStart, "dbus_message_set_auto_start") &&
                         Bind(library, b.appendArgs, "dbus_message_append_args") &&
                         Bind(library, b.sendWithReplyAndBlock, "dbus_connection_send_with_reply_and_block") &&
                         Bind(library, b.messageUnref, "dbus_message_unref") &&
                         Bind(library, b.iterInit, "dbus_message_iter_init") &&
                         Bind(library, b.iterArgType, "dbus_message_iter_get_arg_type") &&
                         Bind(library, b.iterRecurse, "dbus_message_iter_recurse") &&
                         Bind(library, b.iterNext, "dbus_message_iter_next") &&
                         Bind(library, b.iterGetBasic, "dbus_message_iter_get_basic");
        // libdbus aborts the process on a string it was not meant to get (text that is not UTF-8, a path
        // that is not an object path): each one is checked with these first.
        const bool validators =
            Bind(library, b.validateUtf8, "dbus_validate_utf8") && Bind(library, b.validatePath, "dbus_validate_path");
        if (!all || !validators) {
            dlclose(library);
            return Bus{};
        }
        b.library = library;
        return b;
    }();
    return loaded;
}

/// Whether a socket can be there at all, checked without connecting.
bool SocketPresent(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

/// libdbus connects a local socket without a time-out, which waits for good on a listener whose queue
/// of unaccepted connections is full. Such a listener is found first with a connection that does not
/// wait: false when the socket would block or refuses.
bool SocketAcceptsNow(const std::string& path) {
    sockaddr_un where{};
    if (path.size() >= sizeof where.sun_path)
        return false;
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    } while (rc != 0 && errno == EINTR);
    close(fd);
    return rc == 0;
}

class Session {
public:
    /// Connects, authenticates and registers on the bus, all within the session's time. Only a unix
    /// socket is ever connected to (never TCP or a program libdbus would start).
    Session(const Bus& b, const sysbus::Choice& bus, int timeoutMs)
        : dbus(b), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {
        if (!SocketAcceptsNow(bus.path))
            return;
        DBusError error;
        dbus.errorInit(&error);
        connection_ = dbus.openPrivate(bus.address.c_str(), &error);
        dbus.errorFree(&error);
        if (!connection_)
            return;
        dbus.setExitOnDisconnect(connection_, 0);
        // The authentication is driven here, each step waiting no longer than the time left.
        bool ready = false;
        for (;;) {
            if (dbus.isAuthenticated(connection_)) {
                ready = true;
                break;
            }
            const int left = MillisecondsLeft();
            if (left <= 0 || !dbus.isConnected(connection_) || !dbus.readWrite(connection_, left))
                break;
        }
        // The bus answers nothing before Hello.
        if (ready) {
            DBusMessage* reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
            ready = reply != nullptr;
            if (reply)
                dbus.messageUnref(reply);
        }
        if (!ready)
            Disconnect();
    }
    ~Session() { Disconnect(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    /// Whether the session's time is not up yet: a question that failed before then was answered with an error.
    bool InTime() const { return MillisecondsLeft() > 0; }

    /// Calls a method with up to two string arguments; returns the reply, or null on error or time-out,
    /// and also when the path or an argument is not what libdbus takes (nothing is sent then, since libdbus
    /// aborts on such a message): an interface whose name is not UTF-8 (Linux allows any bytes but '/')
    /// goes without the bus's data.
    DBusMessage* Call(const char* destination, const char* path, const char* interface, const char* method,
                      const char* arg1 = nullptr, const char* arg2 = nullptr) {
        const int left = MillisecondsLeft();
        if (!connection_ || left <= 0 || !ValidPath(path) || (arg1 && !ValidText(arg1)) || (arg2 && !ValidText(arg2)))
            return nullptr;
        DBusMessage* message = dbus.newMethodCall(destination, path, interface, method);
        if (!message)
            return nullptr;
        dbus.setAutoStart(message, 0);
        bool ok = true;
        if (arg1 && arg2)
            ok = dbus.appendArgs(message, TypeString, &arg1, TypeString, &arg2, TypeInvalid);
        else if (arg1)
            ok = dbus.appendArgs(message, TypeString, &arg1, TypeInvalid);
        DBusMessage* reply = nullptr;
        if (ok) {
            DBusError error;
            dbus.errorInit(&error);
            reply = dbus.sendWithReplyAndBlock(connection_, message, left, &error);
            dbus.errorFree(&error);
        }
        dbus.messageUnref(message);
        return reply;
    }

    /// Property of an NetworkManager object, handed to read with an iterator on the variant's content.
    template <typename Read> bool Property(const char* path, const char* interface, const char* name, Read read) {
        DBusMessage* reply =
            Call("org.freedesktop.NetworkManager", path, "org.freedesktop.DBus.Properties", "Get", interface, name);
        if (!reply)
            return false;
        DBusMessageIter top, inner;
        bool ok = false;
        if (dbus.iterInit(reply, &top) && dbus.iterArgType(&top) == TypeVariant) {
            dbus.iterRecurse(&top, &inner);
            ok = read(inner);
        }
        dbus.messageUnref(reply);
        return ok;
    }

    /// The string at the iterator, when it is of that type; empty otherwise.
    std::string Text(DBusMessageIter& it) { return BasicText(it, TypeString); }

    /// The object path at the iterator, when the reply gives one (a plain string is not taken for one);
    /// empty otherwise.
    std::string ObjectPath(DBusMessageIter& it) { return BasicText(it, TypeObjectPath); }

    const Bus& dbus;

private:
    /// Whether libdbus takes text as a string: valid UTF-8.
    bool ValidText(const char* text) const { return Validate(dbus.validateUtf8, text); }
    /// Whether libdbus takes text as an object path.
    bool ValidPath(const char* text) const { return Validate(dbus.validatePath, text); }

    bool Validate(dbus_bool_t (*check)(const char*, DBusError*), const char* text) const {
        DBusError error;
        dbus.errorInit(&error);
        const bool valid = check(text, &error) != 0;
        dbus.errorFree(&error);
        return valid;
    }

    std::string BasicText(DBusMessageIter& it, int wanted) {
        if (dbus.iterArgType(&it) != wanted)
            return {};
        const char* value = nullptr;
        dbus.iterGetBasic(&it, &value);
        return value ? value : "";
    }

    int MillisecondsLeft() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1'000'000));
    }

    void Disconnect() {
        if (connection_) {
            dbus.close(connection_);
            dbus.connectionUnref(connection_);
            connection_ = nullptr;
        }
    }

    std::chrono::steady_clock::time_point deadline_;
    DBusConnection* connection_ = nullptr;
};

/// Reads an a{sv} whose values are strings into a map.
std::map<std::string, std::string> ReadStringDictionary(Session& s, DBusMessageIter& array) {
    std::map<std::string, std::string> result;
    if (s.dbus.iterArgType(&array) != TypeArray)
        return result;
    DBusMessageIter entries;
    s.dbus.iterRecurse(&array, &entries);
    for (int n = 0; n < 512 && s.dbus.iterArgType(&entries) == TypeDictEntry; ++n) {
        DBusMessageIter entry, value;
        s.dbus.iterRecurse(&entries, &entry);
        const std::string key = s.Text(entry);
        if (s.dbus.iterNext(&entry) && s.dbus.iterArgType(&entry) == TypeVariant) {
            s.dbus.iterRecurse(&entry, &value);
            if (s.dbus.iterArgType(&value) == TypeString)
                result[key] = s.Text(value);
        }
        if (!s.dbus.iterNext(&entries))
            break;
    }
    return result;
}

} // namespace

std::optional<Lease> LeaseFromNetworkManagerOptions(const std::map<std::string, std::string>& options) {
    auto get = [&](const char* key) -> std::string {
        auto it = options.find(key);
        return it == options.end() ? std::string() : it->second;
    };
    Lease lease;
    lease.server = ParseIpv4(get("dhcp_server_identifier")).value_or(0);
    if (lease.server == 0)
        return std::nullopt;
    lease.address = ParseIpv4(get("ip_address")).value_or(0);
    lease.seconds = ParseLeaseSeconds(get("dhcp_lease_time"));
    if (auto expiry = ParseLeaseEpoch(get("expiry")); expiry && *expiry > 0)
        lease.expires = expiry;
    const std::string wins = get("netbios_name_servers");
    std::size_t start = 0;
    while (start < wins.size()) {
        std::size_t end = wins.find_first_of(" ,", start);
        if (end == std::string::npos)
            end = wins.size();
        if (auto address = ParseIpv4(std::string_view(wins).substr(start, end - start)))
            lease.wins.push_back(*address);
        start = end + 1;
    }
    return lease;
}

std::map<std::string, std::optional<Lease>> NetworkManagerLeases(const std::vector<std::string>& interfaces,
                                                                 int timeoutMs) {
    std::map<std::string, std::optional<Lease>> leases;
    if (interfaces.empty())
        return leases;
    const sysbus::Choice bus = sysbus::Choose(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    if (!SocketPresent(bus.path))
        return leases;
    const Bus& b = LoadedBus();
    if (!b.Ready())
        return leases;
    Session session(b, bus, timeoutMs);
    if (!session.Connected())
        return leases;

    // Ask only when NetworkManager runs; never have the bus start it.
    bool running = false;
    if (DBusMessage* reply = session.Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "NameHasOwner", "org.freedesktop.NetworkManager")) {
        DBusMessageIter it;
        dbus_bool_t owned = 0;
        if (b.iterInit(reply, &it) && b.iterArgType(&it) == TypeBoolean) {
            b.iterGetBasic(&it, &owned);
            running = owned != 0;
        }
        b.messageUnref(reply);
    }
    if (!running)
        return leases;

    for (const std::string& name : interfaces) {
        std::string device;
        if (DBusMessage* reply = session.Call("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                              "org.freedesktop.NetworkManager", "GetDeviceByIpIface", name.c_str())) {
            DBusMessageIter it;
            if (b.iterInit(reply, &it))
                device = session.ObjectPath(it);
            b.messageUnref(reply);
        }
        // An interface NetworkManager does not know (an error, in time) has no lease of its.
        if (device.empty() || device == "/") {
            if (session.InTime())
                leases[name] = std::nullopt;
            continue;
        }
        std::string config;
        session.Property(device.c_str(), "org.freedesktop.NetworkManager.Device", "Dhcp4Config",
                         [&](DBusMessageIter& value) {
                             config = session.ObjectPath(value);
                             return true;
                         });
        if (config.empty() || config == "/") {
            if (session.InTime())
                leases[name] = std::nullopt;
            continue;
        }
        std::map<std::string, std::string> options;
        const bool read = session.Property(config.c_str(), "org.freedesktop.NetworkManager.DHCP4Config", "Options",
                                           [&](DBusMessageIter& value) {
                                               options = ReadStringDictionary(session, value);
                                               return true;
                                           });
        if (read || session.InTime())
            leases[name] = LeaseFromNetworkManagerOptions(options);
    }
    return leases;
}

} // namespace wenlo::iphlpapi
