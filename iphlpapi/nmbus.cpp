#include "iphlpapi/nmbus.h"

#include <chrono>
#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>

namespace wenlo::iphlpapi {

namespace {

// The few parts of libdbus's C interface used here, declared as the library defines them.
struct DBusConnection;
struct DBusMessage;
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
constexpr int kBusSystem = 1;
constexpr int kTypeInvalid = 0;
constexpr int kTypeBoolean = 'b';
constexpr int kTypeString = 's';
constexpr int kTypeObjectPath = 'o';
constexpr int kTypeVariant = 'v';
constexpr int kTypeArray = 'a';
constexpr int kTypeDictEntry = 'e';

struct Bus {
    void* library = nullptr;
    void (*errorInit)(DBusError*) = nullptr;
    void (*errorFree)(DBusError*) = nullptr;
    DBusConnection* (*getPrivate)(int, DBusError*) = nullptr;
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

    bool ready() const { return library != nullptr; }
};

template <typename F> bool bind(void* library, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

/// libdbus, loaded once and kept for the life of the process.
const Bus& bus() {
    static const Bus loaded = [] {
        Bus b;
        void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return b;
        const bool all = bind(library, b.errorInit, "dbus_error_init") &&
                         bind(library, b.errorFree, "dbus_error_free") &&
                         bind(library, b.getPrivate, "dbus_bus_get_private") &&
                         bind(library, b.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect") &&
                         bind(library, b.close, "dbus_connection_close") &&
                         bind(library, b.connectionUnref, "dbus_connection_unref") &&
                         bind(library, b.newMethodCall, "dbus_message_new_method_call") &&
                         bind(library, b.setAutoStart, "dbus_message_set_auto_start") &&
                         bind(library, b.appendArgs, "dbus_message_append_args") &&
                         bind(library, b.sendWithReplyAndBlock, "dbus_connection_send_with_reply_and_block") &&
                         bind(library, b.messageUnref, "dbus_message_unref") &&
                         bind(library, b.iterInit, "dbus_message_iter_init") &&
                         bind(library, b.iterArgType, "dbus_message_iter_get_arg_type") &&
                         bind(library, b.iterRecurse, "dbus_message_iter_recurse") &&
                         bind(library, b.iterNext, "dbus_message_iter_next") &&
                         bind(library, b.iterGetBasic, "dbus_message_iter_get_basic");
        if (!all) {
            dlclose(library);
            return Bus{};
        }
        b.library = library;
        return b;
    }();
    return loaded;
}

/// Whether a system bus can be there at all, checked without connecting.
bool systemBusPresent() {
    if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); address && *address)
        return true;
    struct stat st {};
    return stat("/run/dbus/system_bus_socket", &st) == 0 && S_ISSOCK(st.st_mode);
}

class Session {
public:
    Session(const Bus& b, int timeoutMs)
        : b_(b), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {
        DBusError error;
        b_.errorInit(&error);
        connection_ = b_.getPrivate(kBusSystem, &error);
        b_.errorFree(&error);
        if (connection_)
            b_.setExitOnDisconnect(connection_, 0);
    }
    ~Session() {
        if (connection_) {
            b_.close(connection_);
            b_.connectionUnref(connection_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool connected() const { return connection_ != nullptr; }

    /// Calls a method with up to two string arguments; returns the reply, or null on error or time-out.
    DBusMessage* call(const char* destination, const char* path, const char* interface, const char* method,
                      const char* arg1 = nullptr, const char* arg2 = nullptr) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
        if (!connection_ || left <= 0)
            return nullptr;
        DBusMessage* message = b_.newMethodCall(destination, path, interface, method);
        if (!message)
            return nullptr;
        b_.setAutoStart(message, 0);
        bool ok = true;
        if (arg1 && arg2)
            ok = b_.appendArgs(message, kTypeString, &arg1, kTypeString, &arg2, kTypeInvalid);
        else if (arg1)
            ok = b_.appendArgs(message, kTypeString, &arg1, kTypeInvalid);
        DBusMessage* reply = nullptr;
        if (ok) {
            DBusError error;
            b_.errorInit(&error);
            reply = b_.sendWithReplyAndBlock(connection_, message, static_cast<int>(left), &error);
            b_.errorFree(&error);
        }
        b_.messageUnref(message);
        return reply;
    }

    /// Property of an NetworkManager object, handed to read with an iterator on the variant's content.
    template <typename Read> bool property(const char* path, const char* interface, const char* name, Read read) {
        DBusMessage* reply =
            call("org.freedesktop.NetworkManager", path, "org.freedesktop.DBus.Properties", "Get", interface, name);
        if (!reply)
            return false;
        DBusMessageIter top, inner;
        bool ok = false;
        if (b_.iterInit(reply, &top) && b_.iterArgType(&top) == kTypeVariant) {
            b_.iterRecurse(&top, &inner);
            ok = read(inner);
        }
        b_.messageUnref(reply);
        return ok;
    }

    std::string text(DBusMessageIter& it) {
        const int type = b_.iterArgType(&it);
        if (type != kTypeString && type != kTypeObjectPath)
            return {};
        const char* value = nullptr;
        b_.iterGetBasic(&it, &value);
        return value ? value : "";
    }

    const Bus& b_;

private:
    std::chrono::steady_clock::time_point deadline_;
    DBusConnection* connection_ = nullptr;
};

/// Reads an a{sv} whose values are strings into a map.
std::map<std::string, std::string> readStringDictionary(Session& s, DBusMessageIter& array) {
    std::map<std::string, std::string> result;
    if (s.b_.iterArgType(&array) != kTypeArray)
        return result;
    DBusMessageIter entries;
    s.b_.iterRecurse(&array, &entries);
    for (int n = 0; n < 512 && s.b_.iterArgType(&entries) == kTypeDictEntry; ++n) {
        DBusMessageIter entry, value;
        s.b_.iterRecurse(&entries, &entry);
        const std::string key = s.text(entry);
        if (s.b_.iterNext(&entry) && s.b_.iterArgType(&entry) == kTypeVariant) {
            s.b_.iterRecurse(&entry, &value);
            if (s.b_.iterArgType(&value) == kTypeString)
                result[key] = s.text(value);
        }
        if (!s.b_.iterNext(&entries))
            break;
    }
    return result;
}

} // namespace

std::optional<Lease> leaseFromNetworkManagerOptions(const std::map<std::string, std::string>& options) {
    auto get = [&](const char* key) -> std::string {
        auto it = options.find(key);
        return it == options.end() ? std::string() : it->second;
    };
    Lease lease;
    lease.server = parseIpv4(get("dhcp_server_identifier")).value_or(0);
    if (lease.server == 0)
        return std::nullopt;
    lease.address = parseIpv4(get("ip_address")).value_or(0);
    if (auto seconds = parseNumber<std::int64_t>(get("dhcp_lease_time")); seconds && *seconds >= 0)
        lease.seconds = seconds;
    if (auto expiry = parseNumber<std::int64_t>(get("expiry")); expiry && *expiry > 0)
        lease.expires = expiry;
    const std::string wins = get("netbios_name_servers");
    std::size_t start = 0;
    while (start < wins.size()) {
        std::size_t end = wins.find_first_of(" ,", start);
        if (end == std::string::npos)
            end = wins.size();
        if (auto address = parseIpv4(std::string_view(wins).substr(start, end - start)))
            lease.wins.push_back(*address);
        start = end + 1;
    }
    return lease;
}

std::map<std::string, Lease> networkManagerLeases(const std::vector<std::string>& interfaces, int timeoutMs) {
    std::map<std::string, Lease> leases;
    if (interfaces.empty() || !systemBusPresent())
        return leases;
    const Bus& b = bus();
    if (!b.ready())
        return leases;
    Session session(b, timeoutMs);
    if (!session.connected())
        return leases;

    // Ask only when NetworkManager runs; never have the bus start it.
    bool running = false;
    if (DBusMessage* reply = session.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "NameHasOwner", "org.freedesktop.NetworkManager")) {
        DBusMessageIter it;
        dbus_bool_t owned = 0;
        if (b.iterInit(reply, &it) && b.iterArgType(&it) == kTypeBoolean) {
            b.iterGetBasic(&it, &owned);
            running = owned != 0;
        }
        b.messageUnref(reply);
    }
    if (!running)
        return leases;

    for (const std::string& name : interfaces) {
        std::string device;
        if (DBusMessage* reply = session.call("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                              "org.freedesktop.NetworkManager", "GetDeviceByIpIface", name.c_str())) {
            DBusMessageIter it;
            if (b.iterInit(reply, &it))
                device = session.text(it);
            b.messageUnref(reply);
        }
        if (device.empty() || device == "/")
            continue;
        std::string config;
        session.property(device.c_str(), "org.freedesktop.NetworkManager.Device", "Dhcp4Config",
                         [&](DBusMessageIter& value) {
                             config = session.text(value);
                             return true;
                         });
        if (config.empty() || config == "/")
            continue;
        std::map<std::string, std::string> options;
        session.property(config.c_str(), "org.freedesktop.NetworkManager.DHCP4Config", "Options",
                         [&](DBusMessageIter& value) {
                             options = readStringDictionary(session, value);
                             return true;
                         });
        if (auto lease = leaseFromNetworkManagerOptions(options))
            leases[name] = *lease;
    }
    return leases;
}

} // namespace wenlo::iphlpapi
