// NetworkManager's leases over the system bus: a private bus daemon and a stand-in NetworkManager inside
// a private namespace, asked through the built module.

#include "fixtures/netns.h"
#include "platform/iphlpapi.h"

#include <QtDBus>
#include <QtTest>

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using namespace wenlo::platform;

namespace {

constexpr const char* kBusAddress = "unix:path=/run/wenlo-test-bus";

/// How the stand-in NetworkManager answers about v0: as NetworkManager does, or with an object path sent
/// as a plain string (of text that is a path, or of text that is none). It always answers properly
/// about v2, which the module asks about after v0.
enum class Answers { Proper, DeviceAsString, DeviceAsNonPath, ConfigAsNonPath };

/// Answers the three questions the module asks NetworkManager, for the interfaces v0 (device 7, its
/// configuration 3) and v2 (device 8, configuration 4) only.
class FakeNetworkManager : public QDBusVirtualObject {
public:
    explicit FakeNetworkManager(Answers answers) : answers_(answers) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QString path = message.path();
        const QString property = message.arguments().value(1).toString();
        const QString devices = "/org/freedesktop/NetworkManager/Devices/";
        const QString configs = "/org/freedesktop/NetworkManager/DHCP4Config/";
        auto pathReply = [&](const QString& objectPath) {
            return message.createReply(QVariant::fromValue(QDBusObjectPath(objectPath)));
        };
        auto variantReply = [&](const QVariant& value) {
            return message.createReply(QVariant::fromValue(QDBusVariant(value)));
        };
        auto options = [](const char* prefix) {
            const QString p = prefix;
            return QVariantMap{{"dhcp_server_identifier", p + ".254"},
                               {"dhcp_lease_time", "1800"},
                               {"expiry", "1900000000"},
                               {"ip_address", p + ".7"},
                               {"netbios_name_servers", p + ".20 " + p + ".21"}};
        };
        QDBusMessage reply;
        if (member == "GetDeviceByIpIface") {
            const QString name = message.arguments().value(0).toString();
            if (name == "v2")
                reply = pathReply(devices + "8");
            else if (name != "v0")
                reply = message.createErrorReply("org.freedesktop.NetworkManager.UnknownDevice", "no such device");
            else if (answers_ == Answers::DeviceAsString)
                reply = message.createReply(devices + "7");
            else if (answers_ == Answers::DeviceAsNonPath)
                reply = message.createReply(QString("Devices 7"));
            else
                reply = pathReply(devices + "7");
        } else if (member == "Get" && path == devices + "7" && property == "Dhcp4Config") {
            reply = variantReply(answers_ == Answers::ConfigAsNonPath
                                     ? QVariant(QString("DHCP4Config 3"))
                                     : QVariant::fromValue(QDBusObjectPath(configs + "3")));
        } else if (member == "Get" && path == devices + "8" && property == "Dhcp4Config") {
            reply = variantReply(QVariant::fromValue(QDBusObjectPath(configs + "4")));
        } else if (member == "Get" && path == configs + "3" && property == "Options") {
            reply = variantReply(options("10.5.0"));
        } else if (member == "Get" && path == configs + "4" && property == "Options") {
            reply = variantReply(options("10.8.0"));
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection.send(reply);
        return true;
    }

private:
    Answers answers_;
};

/// In a child process: joins the bus, takes NetworkManager's name, says so on ready, serves until killed.
[[noreturn]] void serveFakeNetworkManager(int ready, Answers answers) {
    prctl(PR_SET_PDEATHSIG, SIGKILL); // gone with the namespace's child, also when the module brings it down
    // The test's application object came along with the fork; its event loop serves the bus here.
    QDBusConnection bus = QDBusConnection::connectToBus(kBusAddress, "fake-nm");
    FakeNetworkManager manager(answers);
    const bool ok = bus.isConnected() &&
                    bus.registerVirtualObject("/org/freedesktop/NetworkManager", &manager, QDBusConnection::SubPath) &&
                    bus.registerService("org.freedesktop.NetworkManager");
    const char status = ok ? 'Y' : 'N';
    (void)!write(ready, &status, 1);
    close(ready);
    if (!ok)
        _exit(1);
    QCoreApplication::exec();
    _exit(0);
}

/// The bus daemon runs in the background; it would outlive the namespace's child if left alone.
/// (It is the child's own child by now: the fixture makes the child a subreaper.)
void stopBusDaemon() {
    QFile file("/run/wenlo-test-bus.pid");
    if (!file.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    if (pid > 1 && kill(pid, SIGKILL) == 0)
        waitpid(pid, nullptr, 0);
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

    QJsonObject out;
    if (ready) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", kBusAddress, 1);
        std::vector<std::uint64_t> storage(4096);
        std::uint32_t size = std::uint32_t(storage.size() * 8);
        auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
        out["rc"] = double(getAdaptersInfo(records, &size));
        // A name that is not UTF-8 is listed as "other".
        for (const IP_ADAPTER_INFO* r = records; out["rc"].toInt() == int(kNoError) && r; r = r->Next)
            out[QByteArrayView(r->AdapterName).isValidUtf8() ? QString::fromUtf8(r->AdapterName) : QString("other")] =
                QJsonObject{{"dhcp", double(r->DhcpEnabled)},
                            {"server", r->DhcpServer.IpAddress.String},
                            {"obtained", double(r->LeaseObtained)},
                            {"expires", double(r->LeaseExpires)},
                            {"wins1", r->PrimaryWinsServer.IpAddress.String},
                            {"wins2", r->SecondaryWinsServer.IpAddress.String}};
    } else {
        out["error"] = "the stand-in NetworkManager did not start";
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    stopBusDaemon();
    return QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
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
    QJsonObject out;
    if (listener < 0) {
        out["error"] = "the listener did not start";
        return QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", kBusAddress, 1);
    std::vector<std::uint64_t> storage(4096);
    std::uint32_t size = std::uint32_t(storage.size() * 8);
    auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
    const auto started = std::chrono::steady_clock::now();
    out["rc"] = double(getAdaptersInfo(records, &size));
    out["ms"] = double(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    for (const IP_ADAPTER_INFO* r = records; out["rc"].toInt() == int(kNoError) && r; r = r->Next)
        if (QString::fromUtf8(r->AdapterName) == "v0")
            out["v0"] = QJsonObject{{"dhcp", double(r->DhcpEnabled)}, {"server", r->DhcpServer.IpAddress.String}};
    if (listener > 0) {
        kill(listener, SIGKILL);
        waitpid(listener, nullptr, 0);
    }
    stopBusDaemon();
    return QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

Q_DECLARE_METATYPE(Answers)

class IphlpapiBusTest : public QObject {
    Q_OBJECT

private slots:
    void leaseFromNetworkManager_data() {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<bool>("oddName");
        QTest::addColumn<bool>("v0Leased");

        QTest::newRow("NetworkManager's answers") << Answers::Proper << false << true;
        // Linux takes any bytes but '/' in a name; libdbus takes only UTF-8 (and aborts on anything else).
        // The interface that has such a name goes without the bus's data; the others still have it.
        QTest::newRow("an interface whose name is not UTF-8") << Answers::Proper << true << true;
        // An object path that comes as a plain string is not one, whatever the text (libdbus aborts when
        // asked to send to a path that is none): v0 goes without the bus's data, v2 still has it.
        QTest::newRow("device as a plain string") << Answers::DeviceAsString << false << false;
        QTest::newRow("device as a plain string that is no path") << Answers::DeviceAsNonPath << false << false;
        QTest::newRow("configuration as a plain string that is no path") << Answers::ConfigAsNonPath << false << false;
    }

    void leaseFromNetworkManager() {
        QFETCH(Answers, answers);
        QFETCH(bool, oddName);
        QFETCH(bool, v0Leased);
        WENLO_NEED_NETNS();
        if (access("/usr/bin/dbus-daemon", X_OK) != 0)
            QSKIP("dbus-daemon is not installed");
        void* module = dlopen(WENLO_IPHLPAPI_MODULE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(module, dlerror());
        auto getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo"));
        QVERIFY(getAdaptersInfo);

        std::vector<std::string> setup = {
            "mount -t tmpfs tmpfs /run",
            "mount -t tmpfs tmpfs /var/lib",
        };
        if (oddName) {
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
                                      // Last, so that no failing command leaves it running; the body stops it.
                                      "dbus-daemon --session --address=unix:path=/run/wenlo-test-bus --fork "
                                      "--nopidfile --print-pid >/run/wenlo-test-bus.pid",
                                  });
        const auto result =
            wenlo::test::runInNetns(setup, [&] { return callModuleWithFakeManager(getAdaptersInfo, answers); });
        QVERIFY2(result.ok, result.error.c_str());
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
        QVERIFY2(!out.contains("error"), qPrintable(out["error"].toString()));
        QCOMPARE(out["rc"].toInt(), int(kNoError));

        const QJsonObject v0 = out["v0"].toObject();
        QCOMPARE(v0["dhcp"].toInt(), 1);
        if (v0Leased) {
            QCOMPARE(v0["server"].toString(), QString("10.5.0.254"));
            QCOMPARE(v0["expires"].toInteger(), 1900000000);
            QCOMPARE(v0["obtained"].toInteger(), 1900000000 - 1800);
            QCOMPARE(v0["wins1"].toString(), QString("10.5.0.20"));
            QCOMPARE(v0["wins2"].toString(), QString("10.5.0.21"));
        } else {
            QCOMPARE(v0["server"].toString(), QString("0.0.0.0"));
            QCOMPARE(v0["wins1"].toString(), QString("0.0.0.0"));
        }
        // Asked about after v0, whatever came of that.
        QCOMPARE(out["v2"].toObject()["server"].toString(), QString("10.8.0.254"));
        QCOMPARE(out["v2"].toObject()["wins2"].toString(), QString("10.8.0.21"));
        // NetworkManager does not know v1: dynamic, but without a server.
        const QJsonObject v1 = out["v1"].toObject();
        QCOMPARE(v1["dhcp"].toInt(), 1);
        QCOMPARE(v1["server"].toString(), QString("0.0.0.0"));
        QCOMPARE(out.contains("other"), oddName);
        if (oddName) {
            QCOMPARE(out["other"].toObject()["dhcp"].toInt(), 1);
            QCOMPARE(out["other"].toObject()["server"].toString(), QString("0.0.0.0"));
        }
    }

    void deafBus_data() {
        QTest::addColumn<bool>("silentListener");
        QTest::newRow("bus daemon stopped") << false;
        QTest::newRow("listener that accepts and never answers") << true;
    }

    // A bus that takes the connection and then says nothing (a stopped daemon, or some other listener on
    // its address) costs the module its bus budget, connecting and authenticating included; the list
    // then comes without the bus's data. The namespace's own limit (20 s) is far above that budget.
    void deafBus() {
        QFETCH(bool, silentListener);
        WENLO_NEED_NETNS();
        if (!silentListener && access("/usr/bin/dbus-daemon", X_OK) != 0)
            QSKIP("dbus-daemon is not installed");
        void* module = dlopen(WENLO_IPHLPAPI_MODULE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(module, dlerror());
        auto getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo"));
        QVERIFY(getAdaptersInfo);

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
        QVERIFY2(result.ok, result.error.c_str());
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
        QVERIFY2(!out.contains("error"), qPrintable(out["error"].toString()));
        QCOMPARE(out["rc"].toInt(), int(kNoError));
        const QJsonObject v0 = out["v0"].toObject();
        QCOMPARE(v0["dhcp"].toInt(), 1);
        QCOMPARE(v0["server"].toString(), QString("0.0.0.0"));
        qInfo("GetAdaptersInfo returned after %d ms", out["ms"].toInt());
    }
};

QTEST_GUILESS_MAIN(IphlpapiBusTest)
#include "test_nmbus.moc"
