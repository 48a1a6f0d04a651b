// NetworkManager's leases over the system bus: a private bus daemon and a stand-in NetworkManager inside
// a private namespace, asked through the built module.

#include "fixtures/netns.h"
#include "module_json.h"
#include "platform/iphlpapi.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace wenlo::platform;
using namespace wenlo::test;
using json = nlohmann::json;

namespace {

constexpr const char* kBusAddress = "unix:path=/run/wenlo-test-bus";

/// How the stand-in NetworkManager answers about v0: as NetworkManager does, or with an object path sent
/// as a plain string (of text that is a path, or of text that is none). It always answers properly
/// about v2, which the module asks about after v0.
enum class Answers { Proper, DeviceAsString, DeviceAsNonPath, ConfigAsNonPath };

/// Appends a variant holding one string ('s') or object path ('o').
void appendVariant(DBusMessageIter* to, char type, const std::string& value) {
    const char signature[] = {type, '\0'};
    const char* data = value.c_str();
    DBusMessageIter variant;
    dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, &data);
    dbus_message_iter_close_container(to, &variant);
}

/// Appends a variant holding a dictionary of string values (a{sv}), as NetworkManager's options.
void appendOptions(DBusMessageIter* to, const std::vector<std::pair<std::string, std::string>>& options) {
    DBusMessageIter variant, array;
    dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, "a{sv}", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "{sv}", &array);
    for (const auto& [key, value] : options) {
        DBusMessageIter entry;
        const char* name = key.c_str();
        dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
        appendVariant(&entry, DBUS_TYPE_STRING, value);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(&variant, &array);
    dbus_message_iter_close_container(to, &variant);
}

/// Answers the three questions the module asks NetworkManager, for the interfaces v0 (device 7, its
/// configuration 3) and v2 (device 8, configuration 4) only.
DBusHandlerResult answerAsNetworkManager(DBusConnection* connection, DBusMessage* message, void* data) {
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const Answers answers = *static_cast<const Answers*>(data);
    const std::string member = dbus_message_get_member(message) ? dbus_message_get_member(message) : "";
    const std::string path = dbus_message_get_path(message) ? dbus_message_get_path(message) : "";
    std::vector<std::string> arguments; // the string arguments, in order
    DBusMessageIter it;
    for (bool more = dbus_message_iter_init(message, &it); more; more = dbus_message_iter_next(&it)) {
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            const char* value = nullptr;
            dbus_message_iter_get_basic(&it, &value);
            arguments.push_back(value);
        }
    }
    const std::string property = arguments.size() > 1 ? arguments[1] : "";
    const std::string devices = "/org/freedesktop/NetworkManager/Devices/";
    const std::string configs = "/org/freedesktop/NetworkManager/DHCP4Config/";

    DBusMessage* reply = nullptr;
    DBusMessageIter out;
    auto plainReply = [&](char type, const std::string& value) {
        reply = dbus_message_new_method_return(message);
        const char* data = value.c_str();
        dbus_message_iter_init_append(reply, &out);
        dbus_message_iter_append_basic(&out, type, &data);
    };
    auto variantReply = [&](char type, const std::string& value) {
        reply = dbus_message_new_method_return(message);
        dbus_message_iter_init_append(reply, &out);
        appendVariant(&out, type, value);
    };
    auto optionsReply = [&](const std::string& prefix) {
        reply = dbus_message_new_method_return(message);
        dbus_message_iter_init_append(reply, &out);
        appendOptions(&out, {{"dhcp_server_identifier", prefix + ".254"},
                             {"dhcp_lease_time", "1800"},
                             {"expiry", "1900000000"},
                             {"ip_address", prefix + ".7"},
                             {"netbios_name_servers", prefix + ".20 " + prefix + ".21"}});
    };
    if (member == "GetDeviceByIpIface") {
        const std::string name = arguments.empty() ? "" : arguments[0];
        if (name == "v2")
            plainReply(DBUS_TYPE_OBJECT_PATH, devices + "8");
        else if (name != "v0")
            reply = dbus_message_new_error(message, "org.freedesktop.NetworkManager.UnknownDevice", "no such device");
        else if (answers == Answers::DeviceAsString)
            plainReply(DBUS_TYPE_STRING, devices + "7");
        else if (answers == Answers::DeviceAsNonPath)
            plainReply(DBUS_TYPE_STRING, "Devices 7");
        else
            plainReply(DBUS_TYPE_OBJECT_PATH, devices + "7");
    } else if (member == "Get" && path == devices + "7" && property == "Dhcp4Config") {
        if (answers == Answers::ConfigAsNonPath)
            variantReply(DBUS_TYPE_STRING, "DHCP4Config 3");
        else
            variantReply(DBUS_TYPE_OBJECT_PATH, configs + "3");
    } else if (member == "Get" && path == devices + "8" && property == "Dhcp4Config") {
        variantReply(DBUS_TYPE_OBJECT_PATH, configs + "4");
    } else if (member == "Get" && path == configs + "3" && property == "Options") {
        optionsReply("10.5.0");
    } else if (member == "Get" && path == configs + "4" && property == "Options") {
        optionsReply("10.8.0");
    } else {
        reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, member.c_str());
    }
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

/// In a child process: joins the bus, takes NetworkManager's name, says so on ready, serves until killed.
[[noreturn]] void serveFakeNetworkManager(int ready, Answers answers) {
    prctl(PR_SET_PDEATHSIG, SIGKILL); // gone with the namespace's child, also when the module brings it down
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(kBusAddress, &error);
    const bool ok = bus && dbus_bus_register(bus, &error) &&
                    dbus_bus_request_name(bus, "org.freedesktop.NetworkManager", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER &&
                    dbus_connection_add_filter(bus, answerAsNetworkManager, &answers, nullptr);
    const char status = ok ? 'Y' : 'N';
    (void)!write(ready, &status, 1);
    close(ready);
    if (!ok)
        _exit(1);
    while (dbus_connection_read_write_dispatch(bus, -1)) {
    }
    _exit(0);
}

/// The bus daemon runs in the background; it would outlive the namespace's child if left alone.
/// (It is the child's own child by now: the fixture makes the child a subreaper.)
void stopBusDaemon() {
    std::ifstream file("/run/wenlo-test-bus.pid");
    long pid = 0;
    if (!(file >> pid))
        return;
    if (pid > 1 && kill(pid_t(pid), SIGKILL) == 0)
        waitpid(pid_t(pid), nullptr, 0);
}

std::string callModuleWithFakeManager(GetAdaptersInfoFn getAdaptersInfo, Answers answers) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t server = fork();
    if (server == 0) {
        close(fds[0]);
        serveFakeNetworkManager(fds[1], answers);
    }
    close(fds[1]);
    char status = 0;
    const bool ready = read(fds[0], &status, 1) == 1 && status == 'Y';
    close(fds[0]);

    json out = json::object();
    if (ready) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", kBusAddress, 1);
        std::vector<std::uint64_t> storage(4096);
        std::uint32_t size = std::uint32_t(storage.size() * 8);
        auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
        const std::uint32_t rc = getAdaptersInfo(records, &size);
        out["rc"] = rc;
        // A name that is not UTF-8 is listed as "other".
        for (const IP_ADAPTER_INFO* r = records; rc == NoError && r; r = r->Next)
            out[dbus_validate_utf8(r->AdapterName, nullptr) ? r->AdapterName : "other"] =
                json{{"dhcp", r->DhcpEnabled},
                     {"server", r->DhcpServer.IpAddress.String},
                     {"obtained", std::int64_t(r->LeaseObtained)},
                     {"expires", std::int64_t(r->LeaseExpires)},
                     {"wins1", r->PrimaryWinsServer.IpAddress.String},
                     {"wins2", r->SecondaryWinsServer.IpAddress.String}};
    } else {
        out["error"] = "the stand-in NetworkManager did not start";
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    stopBusDaemon();
    return out.dump();
}

/// A listener on the bus's address that accepts every connection and never says a word. Returns the
/// process that holds the connections open.
pid_t startSilentListener() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strcpy(where.sun_path, "/run/wenlo-test-bus");
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(fd, 16) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // gone with the namespace's child, however that ends
        std::vector<int> held;
        for (;;)
            if (const int client = accept(fd, nullptr, nullptr); client >= 0)
                held.push_back(client);
    }
    close(fd);
    return pid;
}

/// The module's answer while the bus does not answer, as JSON: rc, v0's fields, and the milliseconds taken.
std::string callModuleWithDeafBus(GetAdaptersInfoFn getAdaptersInfo, bool silentListener) {
    const pid_t listener = silentListener ? startSilentListener() : 0;
    json out = json::object();
    if (listener < 0) {
        out["error"] = "the listener did not start";
        return out.dump();
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", kBusAddress, 1);
    std::vector<std::uint64_t> storage(4096);
    std::uint32_t size = std::uint32_t(storage.size() * 8);
    auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
    const auto started = std::chrono::steady_clock::now();
    const std::uint32_t rc = getAdaptersInfo(records, &size);
    out["rc"] = rc;
    out["ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    for (const IP_ADAPTER_INFO* r = records; rc == NoError && r; r = r->Next)
        if (std::strcmp(r->AdapterName, "v0") == 0)
            out["v0"] = json{{"dhcp", r->DhcpEnabled}, {"server", r->DhcpServer.IpAddress.String}};
    if (listener > 0) {
        kill(listener, SIGKILL);
        waitpid(listener, nullptr, 0);
    }
    stopBusDaemon();
    return out.dump();
}

/// The module's answer with the environment naming a bus of another kind than a unix socket path, as
/// JSON: rc, and whether anything reached the listeners of such addresses (a TCP port and an abstract
/// socket) or ran the program that a unixexec: address names.
std::string callModuleWithForeignBus(GetAdaptersInfoFn getAdaptersInfo, const std::string& address) {
    json out = json::object();
    const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(4711);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int abstract = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const char name[] = "wenlo-test-bus";
    std::memcpy(where.sun_path + 1, name, sizeof name - 1);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof name);
    if (tcp < 0 || bind(tcp, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(tcp, 16) != 0 ||
        abstract < 0 || bind(abstract, reinterpret_cast<const sockaddr*>(&where), length) != 0 ||
        listen(abstract, 16) != 0) {
        out["error"] = std::string("the listeners did not start: ") + std::strerror(errno);
        return out.dump();
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    std::vector<std::uint64_t> storage(4096);
    std::uint32_t size = std::uint32_t(storage.size() * 8);
    const std::uint32_t rc = getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), &size);
    out["rc"] = rc;
    // A connection the module made is waiting in the listener's queue.
    out["tcp"] = accept4(tcp, nullptr, nullptr, SOCK_NONBLOCK) >= 0;
    out["abstract"] = accept4(abstract, nullptr, nullptr, SOCK_NONBLOCK) >= 0;
    out["ran"] = access("/run/wenlo-ran", F_OK) == 0;
    return out.dump();
}

} // namespace

// The bus is read at a unix socket alone: a TCP address, an abstract socket or a program to start, given
// by the environment, is never connected to or run (and the listing goes on without the bus's data).
TEST(IphlpapiBus, OtherTransportsNeverUsed) {
    WENLO_NEED_NETNS();
    const GetAdaptersInfoFn getAdaptersInfo = loadModule();
    ASSERT_TRUE(getAdaptersInfo);
    const char* rows[] = {
        "tcp:host=127.0.0.1,port=4711",
        "nonce-tcp:host=127.0.0.1,port=4711,noncefile=/run/nonce",
        "unix:abstract=wenlo-test-bus",
        "unixexec:path=/bin/sh,argv1=-c,argv2=touch%20/run/wenlo-ran",
        "unixexec:path=/bin/sh,argv1=-c,argv2=touch%20/run/wenlo-ran;unix:path=/run/none",
    };
    const std::vector<std::string> setup = {
        "mount -t tmpfs tmpfs /run",
        "mount -t tmpfs tmpfs /var/lib",
        "ip link add v0 type veth peer name v1",
        "ip addr add 10.5.0.7/24 dev v0 valid_lft 1800 preferred_lft 1800",
    };
    wenlo::test::NetnsOptions options;
    options.loopbackUp = true;
    for (const char* address : rows) {
        SCOPED_TRACE(address);
        const std::string value = address;
        const auto result = wenlo::test::runInNetns(
            setup, [&] { return callModuleWithForeignBus(getAdaptersInfo, value); }, options);
        ASSERT_TRUE(result.ok) << result.error;
        const json out = parseObject(result.output);
        ASSERT_FALSE(out.contains("error")) << text(out, "error");
        EXPECT_EQ(integer(out, "rc"), NoError);
        EXPECT_FALSE(out.value("tcp", true));
        EXPECT_FALSE(out.value("abstract", true));
        EXPECT_FALSE(out.value("ran", true));
    }
}

TEST(IphlpapiBus, LeaseFromNetworkManager) {
    WENLO_NEED_NETNS();
    if (access("/usr/bin/dbus-daemon", X_OK) != 0)
        WENLO_CANNOT_RUN("dbus-daemon is not installed");
    // The patient module waits 60 s for the bus.
    const GetAdaptersInfoFn getAdaptersInfo = loadModule(WENLO_PATIENT_MODULE);
    ASSERT_TRUE(getAdaptersInfo);
    const struct {
        const char* name;
        Answers answers;
        bool oddName;
        bool v0Leased;
    } rows[] = {
        {"NetworkManager's answers", Answers::Proper, false, true},
        // Linux takes any bytes but '/' in a name; libdbus takes only UTF-8 (and aborts on anything else).
        // The interface that has such a name goes without the bus's data; the others still have it.
        {"an interface whose name is not UTF-8", Answers::Proper, true, true},
        // An object path that comes as a plain string is not one, whatever the text (libdbus aborts when
        // asked to send to a path that is none): v0 goes without the bus's data, v2 still has it.
        {"device as a plain string", Answers::DeviceAsString, false, false},
        {"device as a plain string that is no path", Answers::DeviceAsNonPath, false, false},
        {"configuration as a plain string that is no path", Answers::ConfigAsNonPath, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> setup = {
            "mount -t tmpfs tmpfs /run",
            "mount -t tmpfs tmpfs /var/lib",
        };
        if (row.oddName) {
            // Index 5, below v0's: asked about first.
            setup.push_back("ip link add \"$(printf '\\377\\376')\" index 5 type veth peer name w1 index 6");
            setup.push_back("ip addr add 10.7.0.7/24 dev \"$(printf '\\377\\376')\" valid_lft 1800 preferred_lft 1800");
        }
        setup.insert(setup.end(), {
                                      "ip link add v0 type veth peer name v1",
                                      "ip addr add 10.5.0.7/24 dev v0 valid_lft 1800 preferred_lft 1800",
                                      "ip addr add 10.6.0.7/24 dev v1 valid_lft 1800 preferred_lft 1800",
                                      "ip link add v2 type veth peer name v3",
                                      "ip addr add 10.8.0.7/24 dev v2 valid_lft 1800 preferred_lft 1800",
                                      // NetworkManager 1.42's own client writes the address alone.
                                      "mkdir /var/lib/NetworkManager && echo ADDRESS=10.8.0.7 >/var/lib/"
                                      "NetworkManager/internal-2c7d1e4f-8a9b-4c3d-a1e2-f3a4b5c6d7e8-v2.lease",
                                      // A file left by a lease NetworkManager no longer holds.
                                      "echo 'lease { fixed-address 10.6.0.7; option dhcp-server-identifier "
                                      "10.6.0.254; expire epoch 4000000000; }' >/var/lib/NetworkManager/"
                                      "dhclient-2c7d1e4f-8a9b-4c3d-a1e2-f3a4b5c6d7e8-v1.lease",
                                      // Last, so that no failing command leaves it running; the body stops it.
                                      "dbus-daemon --session --address=unix:path=/run/wenlo-test-bus --fork "
                                      "--nopidfile --print-pid >/run/wenlo-test-bus.pid",
                                  });
        const Answers answers = row.answers;
        const auto result =
            wenlo::test::runInNetns(setup, [&] { return callModuleWithFakeManager(getAdaptersInfo, answers); });
        EXPECT_TRUE(result.ok) << result.error;
        const json out = parseObject(result.output);
        EXPECT_FALSE(out.contains("error")) << text(out, "error");
        EXPECT_EQ(integer(out, "rc"), NoError);
        if (!result.ok || out.contains("error"))
            continue;

        const json v0 = member(out, "v0");
        EXPECT_EQ(integer(v0, "dhcp"), 1);
        if (row.v0Leased) {
            EXPECT_EQ(text(v0, "server"), "10.5.0.254");
            EXPECT_EQ(integer(v0, "expires"), 1900000000);
            EXPECT_EQ(integer(v0, "obtained"), 1900000000 - 1800);
            EXPECT_EQ(text(v0, "wins1"), "10.5.0.20");
            EXPECT_EQ(text(v0, "wins2"), "10.5.0.21");
        } else {
            EXPECT_EQ(text(v0, "server"), "0.0.0.0");
            EXPECT_EQ(text(v0, "wins1"), "0.0.0.0");
        }
        // Asked about after v0, whatever came of that.
        EXPECT_EQ(text(member(out, "v2"), "server"), "10.8.0.254");
        EXPECT_EQ(text(member(out, "v2"), "wins2"), "10.8.0.21");
        // NetworkManager does not know v1: dynamic, but without a server (its file in NetworkManager's folder is
        // one NetworkManager left).
        const json v1 = member(out, "v1");
        EXPECT_EQ(integer(v1, "dhcp"), 1);
        EXPECT_EQ(text(v1, "server"), "0.0.0.0");
        EXPECT_EQ(out.contains("other"), row.oddName);
        if (row.oddName) {
            EXPECT_EQ(integer(member(out, "other"), "dhcp"), 1);
            EXPECT_EQ(text(member(out, "other"), "server"), "0.0.0.0");
        }
    }
}

// A bus that takes the connection and then says nothing (a stopped daemon, or some other listener on
// its address) costs the module its bus budget, connecting and authenticating included; the list
// then comes without the bus's data. The namespace's own limit (20 s) is far above that budget.
struct DeafBusRow {
    const char* name;
    bool silentListener;
};

class IphlpapiDeafBus : public testing::TestWithParam<DeafBusRow> {};

TEST_P(IphlpapiDeafBus, ListComesWithoutTheBusData) {
    const bool silentListener = GetParam().silentListener;
    WENLO_NEED_NETNS();
    if (!silentListener && access("/usr/bin/dbus-daemon", X_OK) != 0)
        WENLO_CANNOT_RUN("dbus-daemon is not installed");
    const GetAdaptersInfoFn getAdaptersInfo = loadModule();
    ASSERT_TRUE(getAdaptersInfo);

    std::vector<std::string> setup = {
        "mount -t tmpfs tmpfs /run",
        "mount -t tmpfs tmpfs /var/lib",
        "ip link add v0 type veth peer name v1",
        "ip addr add 10.5.0.7/24 dev v0 valid_lft 1800 preferred_lft 1800",
    };
    if (!silentListener) {
        setup.push_back("dbus-daemon --session --address=unix:path=/run/wenlo-test-bus --fork --nopidfile "
                        "--print-pid >/run/wenlo-test-bus.pid");
        setup.push_back("kill -STOP $(cat /run/wenlo-test-bus.pid)");
    }
    const auto result =
        wenlo::test::runInNetns(setup, [&] { return callModuleWithDeafBus(getAdaptersInfo, silentListener); });
    ASSERT_TRUE(result.ok) << result.error;
    const json out = parseObject(result.output);
    ASSERT_FALSE(out.contains("error")) << text(out, "error");
    EXPECT_EQ(integer(out, "rc"), NoError);
    const json v0 = member(out, "v0");
    EXPECT_EQ(integer(v0, "dhcp"), 1);
    EXPECT_EQ(text(v0, "server"), "0.0.0.0");
    std::cout << "GetAdaptersInfo returned after " << integer(out, "ms") << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Rows, IphlpapiDeafBus,
                         testing::Values(DeafBusRow{"bus daemon stopped", false},
                                         DeafBusRow{"listener that accepts and never answers", true}),
                         [](const testing::TestParamInfo<DeafBusRow>& info) {
                             return info.param.silentListener ? "SilentListener" : "StoppedDaemon";
                         });
