// The built IP Helper module, loaded as the program loads it, called inside private network and mount
// namespaces and compared with what `ip` reports about the same namespace.

#include "fixtures/ipv4.h"
#include "fixtures/netns.h"
#include "platform/iphlpapi.h"

#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#ifndef WENLO_IPHLPAPI_MODULE
#error "WENLO_IPHLPAPI_MODULE must name the built module"
#endif

using namespace wenlo::platform;
using wenlo::test::utc;

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

GetAdaptersInfoFn getAdaptersInfo = nullptr;

std::string runTool(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

/// Text of a fixed-size field; a missing terminator is reported in problems.
QString fieldText(const char* field, std::size_t size, const char* what, QStringList& problems) {
    const void* end = std::memchr(field, '\0', size);
    if (!end) {
        problems << QString("%1 is not terminated").arg(what);
        return {};
    }
    return QString::fromUtf8(field);
}

template <typename T> bool inside(const T* p, const std::byte* begin, const std::byte* end) {
    const auto* b = reinterpret_cast<const std::byte*>(p);
    return b >= begin && b + sizeof(T) <= end;
}

/// The records in the buffer as JSON, following every link only while it stays inside the buffer.
QJsonObject describeRecords(const std::byte* buffer, std::size_t size) {
    QJsonArray records;
    QStringList problems;
    const std::byte* end = buffer + size;
    auto addresses = [&](const IP_ADDR_STRING& first, const char* what) {
        QJsonArray list;
        int count = 0;
        for (const IP_ADDR_STRING* entry = &first; entry; entry = entry->Next) {
            if (entry != &first && !inside(entry, buffer, end)) {
                problems << QString("%1 entry outside the buffer").arg(what);
                break;
            }
            if (++count > 64) {
                problems << QString("%1 does not end").arg(what);
                break;
            }
            list.append(QJsonArray{fieldText(entry->IpAddress.String, 16, what, problems),
                                   fieldText(entry->IpMask.String, 16, what, problems)});
        }
        return list;
    };
    const auto* record = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer);
    for (int count = 0; record; record = record->Next) {
        if (!inside(record, buffer, end)) {
            problems << "record outside the buffer";
            break;
        }
        if (++count > 256) {
            problems << "record chain does not end";
            break;
        }
        QString hardware;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(record->AddressLength, kMaxAdapterAddressLength); ++i)
            hardware += QString::asprintf(i ? ":%02x" : "%02x", record->Address[i]);
        if (record->AddressLength > kMaxAdapterAddressLength)
            problems << "AddressLength too large";
        QJsonObject r;
        r["index"] = double(record->Index);
        r["combo"] = double(record->ComboIndex);
        r["name"] = fieldText(record->AdapterName, sizeof record->AdapterName, "AdapterName", problems);
        r["description"] = fieldText(record->Description, sizeof record->Description, "Description", problems);
        r["type"] = double(record->Type);
        r["hardware"] = hardware;
        r["dhcp"] = double(record->DhcpEnabled);
        r["addresses"] = addresses(record->IpAddressList, "IpAddressList");
        r["gateway"] = addresses(record->GatewayList, "GatewayList")[0].toArray()[0];
        r["dhcpServer"] = addresses(record->DhcpServer, "DhcpServer")[0].toArray()[0];
        r["haveWins"] = record->HaveWins;
        r["wins1"] = addresses(record->PrimaryWinsServer, "PrimaryWinsServer")[0].toArray()[0];
        r["wins2"] = addresses(record->SecondaryWinsServer, "SecondaryWinsServer")[0].toArray()[0];
        r["obtained"] = double(record->LeaseObtained);
        r["expires"] = double(record->LeaseExpires);
        records.append(r);
    }
    return QJsonObject{{"records", records}, {"problems", QJsonArray::fromStringList(problems)}};
}

/// Calls GetAdaptersInfo the way the program does (ask the size, then fill) and describes the result.
std::string callModule() {
    std::uint32_t size = 0;
    std::uint32_t rc = getAdaptersInfo(nullptr, &size);
    std::vector<std::uint64_t> storage;
    for (int attempt = 0; attempt < 3 && rc == kErrorBufferOverflow; ++attempt) {
        storage.assign(size / sizeof(std::uint64_t) + 1, 0);
        rc = getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), &size);
    }
    QJsonObject result =
        rc == kNoError ? describeRecords(reinterpret_cast<const std::byte*>(storage.data()), size) : QJsonObject{};
    result["rc"] = double(rc);
    result["now"] = double(std::time(nullptr));
    result["addr"] = QString::fromStdString(runTool("ip -j -d addr show"));
    result["route"] = QString::fromStdString(runTool("ip -j route show table all"));
    return QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString();
}

QString maskOf(int prefixLen) {
    const std::uint32_t mask = prefixLen == 0 ? 0 : ~std::uint32_t(0) << (32 - prefixLen);
    return QString("%1.%2.%3.%4").arg(mask >> 24).arg((mask >> 16) & 255).arg((mask >> 8) & 255).arg(mask & 255);
}

const std::vector<std::string> kPrivateFiles = {
    // Nothing of the host's lease files, udev database, system bus or Samba setup is seen inside.
    "mount -t tmpfs tmpfs /run",
    "mount -t tmpfs tmpfs /var/lib",
    "mkdir -p /var/lib/dhcp",
    "[ ! -d /etc/samba ] || mount -t tmpfs tmpfs /etc/samba",
};

std::vector<std::string> withPrivateFiles(const std::vector<std::string>& setup) {
    std::vector<std::string> all = kPrivateFiles;
    all.insert(all.end(), setup.begin(), setup.end());
    return all;
}

const char* const kLeases = R"(cat > /var/lib/dhcp/dhclient.leases <<'END'
default-duid "\000\001\000\001";
lease {
  interface "v2";
  fixed-address 10.2.0.5;
  option subnet-mask 255.255.255.0;
  option dhcp-lease-time 7200;
  option dhcp-server-identifier 10.2.0.253;
  expire 1 2030/01/07 10:00:00;
}
lease {
  interface "v2";
  fixed-address 10.2.0.5;
  option subnet-mask 255.255.255.0;
  option routers 10.2.0.1;
  option dhcp-lease-time 3600;
  option dhcp-server-identifier 10.2.0.254;
  option netbios-name-servers 10.2.0.10, 10.2.0.11;
  renew 2 2030/01/08 11:30:00;
  expire 2 2030/01/08 12:00:00;
}
lease {
  interface "v3";
  fixed-address 10.9.9.9;
  option dhcp-lease-time 600;
  option dhcp-server-identifier 10.3.0.254;
  expire epoch 1900000000;
}
lease {
  interface "other";
  fixed-address 10.2.0.5;
  option dhcp-server-identifier 10.7.0.254;
  expire epoch 1900000000;
}
END)";

} // namespace

class IphlpapiModuleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        void* module = dlopen(WENLO_IPHLPAPI_MODULE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(module, dlerror());
        getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo"));
        QVERIFY(getAdaptersInfo);
        // The kernel reader linked into the module stays private to it.
        QVERIFY(!dlsym(module, "_ZN5wenlo4rtnl13hostAddressesEv"));
        QVERIFY(!dlsym(module, "_ZN5wenlo4rtnl12readSnapshotEv"));
    }

    void nullSizePointer() {
        std::vector<std::uint64_t> storage(1024);
        QCOMPARE(getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), nullptr), kErrorInvalidParameter);
        QCOMPARE(getAdaptersInfo(nullptr, nullptr), kErrorInvalidParameter);
    }

    void bufferContract_data() {
        QTest::addColumn<std::vector<std::string>>("setup");
        QTest::addColumn<int>("adapters");
        QTest::addColumn<int>("extraAddresses");

        QTest::newRow("loopback only") << std::vector<std::string>{"ip link set lo up"} << 0 << 0;
        QTest::newRow("down interface without address")
            << std::vector<std::string>{"ip tuntap add dev t0 mode tun"} << 1 << 0;
        QTest::newRow("pair, three addresses on one end")
            << std::vector<std::string>{"ip link add v0 type veth peer name v1", "ip addr add 10.1.0.2/24 dev v0",
                                        "ip addr add 10.1.0.3/24 dev v0", "ip addr add 10.1.8.2/24 dev v0"}
            << 2 << 2;
    }

    // kErrorNoData without adapters; otherwise kErrorBufferOverflow with the exact size needed until
    // the buffer is big enough, and then not a byte written past it.
    void bufferContract() {
        QFETCH(std::vector<std::string>, setup);
        QFETCH(int, adapters);
        QFETCH(int, extraAddresses);
        WENLO_NEED_NETNS();

        const auto result = wenlo::test::runInNetns(setup, [] {
            QJsonObject out;
            std::uint32_t size = 0;
            out["nullBuffer"] = double(getAdaptersInfo(nullptr, &size));
            out["needed"] = double(size);
            std::uint32_t large = 1u << 20;
            out["nullBufferLargeSize"] = double(getAdaptersInfo(nullptr, &large));

            constexpr std::size_t guard = 256;
            std::vector<std::uint64_t> storage((size + guard) / 8 + 1);
            auto* bytes = reinterpret_cast<unsigned char*>(storage.data());
            std::memset(bytes, 0xAB, storage.size() * 8);
            auto* buffer = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
            std::uint32_t oneShort = size > 0 ? size - 1 : 0;
            out["oneShort"] = double(getAdaptersInfo(buffer, &oneShort));
            out["oneShortSize"] = double(oneShort);
            bool untouched = true;
            for (std::size_t i = 0; i < storage.size() * 8; ++i)
                untouched = untouched && bytes[i] == 0xAB;
            out["untouchedWhenShort"] = untouched;

            std::uint32_t exact = size;
            out["exact"] = double(getAdaptersInfo(buffer, &exact));
            bool guardIntact = true;
            for (std::size_t i = size; i < storage.size() * 8; ++i)
                guardIntact = guardIntact && bytes[i] == 0xAB;
            out["guardIntact"] = guardIntact;
            if (out["exact"].toInt() == int(kNoError))
                out["layout"] = describeRecords(reinterpret_cast<const std::byte*>(buffer), size);
            return QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
        });
        QVERIFY2(result.ok, result.error.c_str());
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();

        if (adapters == 0) {
            QCOMPARE(out["nullBuffer"].toInt(), int(kErrorNoData));
            QCOMPARE(out["exact"].toInt(), int(kErrorNoData));
            return;
        }
        const int needed = adapters * int(sizeof(IP_ADAPTER_INFO)) + extraAddresses * int(sizeof(IP_ADDR_STRING));
        QCOMPARE(out["nullBuffer"].toInt(), int(kErrorBufferOverflow));
        QCOMPARE(out["needed"].toInt(), needed);
        QCOMPARE(out["nullBufferLargeSize"].toInt(), int(kErrorBufferOverflow));
        QCOMPARE(out["oneShort"].toInt(), int(kErrorBufferOverflow));
        QCOMPARE(out["oneShortSize"].toInt(), needed);
        QVERIFY(out["untouchedWhenShort"].toBool());
        QCOMPARE(out["exact"].toInt(), int(kNoError));
        QVERIFY(out["guardIntact"].toBool());
        const QJsonObject layout = out["layout"].toObject();
        QCOMPARE(layout["problems"].toArray(), QJsonArray{});
        QCOMPARE(layout["records"].toArray().size(), adapters);
    }

    // Every field of every record against `ip`'s own view of a namespace with a bit of everything.
    void matchesIpTool() {
        WENLO_NEED_NETNS();
        const std::vector<std::string> setup = withPrivateFiles({
            "ip link add v0 index 10 address 02:00:00:00:00:01 type veth peer name v1 index 11 address "
            "02:00:00:00:00:02",
            "ip link add v2 index 12 address 02:00:00:00:00:03 type veth peer name v3 index 13 address "
            "02:00:00:00:00:04",
            "ip link add v4 index 14 address 02:00:00:00:00:05 type veth peer name v5 index 15 address "
            "02:00:00:00:00:06",
            "ip tuntap add dev t0 mode tun",
            "ip link set v0 alias uplink",
            "for i in v0 v1 v2 v3 t0; do ip link set $i up || exit 1; done",
            "ip addr add 10.1.0.2/24 dev v0",
            "ip addr add 10.1.0.3/24 dev v0",
            "ip addr add 10.1.9.2/24 dev v0",
            "ip addr add 10.2.0.5/24 dev v2 valid_lft 3600 preferred_lft 3600",
            "ip addr add 10.3.0.5/24 dev v3 valid_lft 300 preferred_lft 300",
            "ip addr add 10.4.0.2/24 dev v4",
            "ip addr add 10.6.0.2/24 dev t0",
            "ip route add default via 10.1.0.1 dev v0 metric 100",
            "ip route add default via 10.1.0.254 dev v0 metric 300",
            "ip route add default via 10.1.0.9 dev v0 metric 5 table 100",
            "ip route add default via 10.2.0.1 dev v2 metric 50 table 100",
            "ip route add default dev t0 metric 900 proto dhcp",
            kLeases,
        });
        const std::int64_t started = std::time(nullptr);
        const auto result = wenlo::test::runInNetns(setup, callModule);
        QVERIFY2(result.ok, result.error.c_str());
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
        QCOMPARE(out["rc"].toInt(), int(kNoError));
        QCOMPARE(out["problems"].toArray(), QJsonArray{});
        const std::int64_t now = out["now"].toInteger();
        const QJsonArray links = QJsonDocument::fromJson(out["addr"].toString().toUtf8()).array();
        const QJsonArray routes = QJsonDocument::fromJson(out["route"].toString().toUtf8()).array();
        QVERIFY(links.size() >= 8);

        // The expected records, built from ip's answers alone.
        QList<QJsonObject> expected;
        for (const QJsonValue& value : links) {
            const QJsonObject link = value.toObject();
            if (link["flags"].toArray().contains("LOOPBACK"))
                continue;
            const QString name = link["ifname"].toString();
            QJsonObject e;
            e["index"] = link["ifindex"];
            e["name"] = name;
            QString description = name;
            const QString kind = link["linkinfo"].toObject()["info_kind"].toString();
            if (!kind.isEmpty())
                description += " - " + kind;
            if (link.contains("ifalias"))
                description += " (" + link["ifalias"].toString() + ")";
            e["description"] = description;
            const QString linkType = link["link_type"].toString();
            e["type"] = linkType == "ether" ? 6 : linkType == "none" ? 131 : linkType == "ppp" ? 23 : 1;
            e["hardware"] = link["address"].toString();

            QJsonArray primary, secondary;
            QJsonObject first;
            for (const QJsonValue& a : link["addr_info"].toArray()) {
                const QJsonObject info = a.toObject();
                if (info["family"] != "inet")
                    continue;
                const QJsonArray entry{info["local"], maskOf(info["prefixlen"].toInt())};
                (info["secondary"].toBool() ? secondary : primary).append(entry);
                if (first.isEmpty() && !info["secondary"].toBool())
                    first = info;
            }
            for (const QJsonValue& s : secondary)
                primary.append(s);
            if (primary.isEmpty())
                primary.append(QJsonArray{"0.0.0.0", "0.0.0.0"});
            e["addresses"] = primary;

            QJsonObject best;
            bool bestInMain = false;
            for (const QJsonValue& r : routes) {
                const QJsonObject route = r.toObject();
                if (route["dst"] != "default" || route["dev"] != name || route.contains("type") ||
                    route["table"] == "local")
                    continue;
                const bool inMain = !route.contains("table") || route["table"] == "main";
                if (best.isEmpty() || (inMain && !bestInMain) ||
                    (inMain == bestInMain && route["metric"].toInt() < best["metric"].toInt())) {
                    best = route;
                    bestInMain = inMain;
                }
            }
            e["gateway"] = best.contains("gateway") ? best["gateway"].toString() : "0.0.0.0";

            const bool dynamic = first["dynamic"].toBool();
            const bool leased = name == "v2";
            e["dhcp"] = (dynamic || best["protocol"] == "dhcp" || leased) ? 1 : 0;
            e["dynamic"] = dynamic;
            e["validLft"] = first["valid_life_time"];
            expected.append(e);
        }
        std::sort(expected.begin(), expected.end(),
                  [](const QJsonObject& a, const QJsonObject& b) { return a["index"].toInt() < b["index"].toInt(); });

        const QJsonArray records = out["records"].toArray();
        QCOMPARE(records.size(), expected.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QJsonObject got = records[i].toObject();
            const QJsonObject& e = expected[i];
            const QByteArray where = e["name"].toString().toUtf8();
            QVERIFY2(got["index"] == e["index"], where);
            QVERIFY2(got["combo"] == e["index"], where);
            QCOMPARE(got["name"], e["name"]);
            QCOMPARE(got["description"], e["description"]);
            QVERIFY2(got["type"].toInt() == e["type"].toInt(), where);
            QCOMPARE(got["hardware"], e["hardware"]);
            QCOMPARE(got["addresses"], e["addresses"]);
            QCOMPARE(got["gateway"], e["gateway"]);
            QVERIFY2(got["dhcp"].toInt() == e["dhcp"].toInt(), where);

            const std::int64_t obtained = got["obtained"].toInteger(), expires = got["expires"].toInteger();
            if (e["name"] == "v2") {
                // The last lease block for v2 counts, not the earlier one nor another interface's.
                QCOMPARE(got["dhcpServer"].toString(), QString("10.2.0.254"));
                QCOMPARE(expires, utc(2030, 1, 8, 12, 0, 0));
                QCOMPARE(obtained, utc(2030, 1, 8, 12, 0, 0) - 3600);
                QCOMPARE(got["haveWins"].toInt(), 1);
                QCOMPARE(got["wins1"].toString(), QString("10.2.0.10"));
                QCOMPARE(got["wins2"].toString(), QString("10.2.0.11"));
                continue;
            }
            // No lease (v3's names another address): no server, no WINS, times from the kernel.
            QCOMPARE(got["dhcpServer"].toString(), QString("0.0.0.0"));
            QVERIFY2(got["haveWins"].toInt() == 0, where);
            QCOMPARE(got["wins1"].toString(), QString("0.0.0.0"));
            if (!e["dhcp"].toInt()) {
                QVERIFY2(obtained == 0 && expires == 0, where);
                continue;
            }
            QVERIFY2(obtained >= started - 2 && obtained <= now + 1, where);
            if (e["dynamic"].toBool())
                QVERIFY2(std::abs(expires - (now + e["validLft"].toInteger())) <= 3, where);
            else
                QVERIFY2(expires == 0, where);
        }
    }

    void leaseStartInTimeNamespace_data() {
        QTest::addColumn<QByteArray>("offsets");
        QTest::newRow("the clocks of the first time namespace") << QByteArray();
        QTest::newRow("monotonic clock a million seconds ahead") << QByteArray("monotonic 1000000 0\n");
        QTest::newRow("boot-time clock a million seconds ahead") << QByteArray("boottime 1000000 0\n");
    }

    // Without a lease file, a lease's start is the last change of the address: the kernel's stamp of it
    // counts from boot in every time namespace, whatever offset the namespace gives its clocks.
    void leaseStartInTimeNamespace() {
        QFETCH(QByteArray, offsets);
        WENLO_NEED_NETNS();
        if (access("/proc/self/ns/time", F_OK) != 0)
            QSKIP("the kernel has no time namespaces");
        const std::vector<std::string> setup = withPrivateFiles({
            "ip link add v0 type veth peer name v1",
            "ip addr add 10.2.0.5/24 dev v0 valid_lft 3600 preferred_lft 3600",
        });
        const std::int64_t started = std::time(nullptr);
        const auto result = wenlo::test::runInNetns(setup, [&]() -> std::string {
            // A new time namespace takes its offsets before anyone is in it; a child made then is.
            if (!offsets.isEmpty()) {
                if (unshare(CLONE_NEWTIME) != 0)
                    return std::string("unshare: ") + std::strerror(errno);
                const int fd = open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
                const bool written =
                    fd >= 0 && write(fd, offsets.data(), std::size_t(offsets.size())) == offsets.size();
                if (fd >= 0)
                    close(fd);
                if (!written)
                    return std::string("timens_offsets: ") + std::strerror(errno);
            }
            int fds[2];
            if (pipe(fds) != 0)
                return "pipe failed";
            const pid_t child = fork();
            if (child == 0) {
                close(fds[0]);
                const std::string out = callModule();
                const bool ok = write(fds[1], out.data(), out.size()) == ssize_t(out.size());
                _exit(ok ? 0 : 1);
            }
            close(fds[1]);
            std::string out;
            char chunk[4096];
            for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
                out.append(chunk, std::size_t(n));
            close(fds[0]);
            waitpid(child, nullptr, 0);
            return out;
        });
        QVERIFY2(result.ok, result.error.c_str());
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
        QVERIFY2(out.contains("rc"), result.output.c_str());
        QCOMPARE(out["rc"].toInt(), int(kNoError));
        const std::int64_t now = out["now"].toInteger();
        QJsonObject v0;
        for (const QJsonValue& r : out["records"].toArray())
            if (r.toObject()["name"] == "v0")
                v0 = r.toObject();
        QCOMPARE(v0["dhcp"].toInt(), 1);
        const std::int64_t obtained = v0["obtained"].toInteger();
        QVERIFY2(obtained >= started - 2 && obtained <= now + 1,
                 qPrintable(QString("obtained %1, test ran from %2 to %3").arg(obtained).arg(started).arg(now)));
        QVERIFY(std::abs(v0["expires"].toInteger() - (now + 3600)) <= 3);
    }

    // Default routes through the kernel's nexthop objects, which it then sends without a gateway or
    // interface of their own (compatibility mode off, as some network managers set it).
    void gatewayThroughNexthop_data() {
        QTest::addColumn<std::vector<std::string>>("routes");
        QTest::addColumn<QString>("v0");
        QTest::addColumn<QString>("v2");

        QTest::newRow("nexthop object") << std::vector<std::string>{"ip nexthop add id 7 via 10.1.0.1 dev v0",
                                                                    "ip route add default nhid 7"}
                                        << "10.1.0.1"
                                        << "0.0.0.0";
        QTest::newRow("group: one gateway for each member's adapter")
            << std::vector<std::string>{"ip nexthop add id 7 via 10.1.0.1 dev v0",
                                        "ip nexthop add id 8 via 10.2.0.1 dev v2", "ip nexthop add id 9 group 7/8",
                                        "ip route add default nhid 9"}
            << "10.1.0.1"
            << "10.2.0.1";
        QTest::newRow("a plain route with a lower metric still wins")
            << std::vector<std::string>{"ip nexthop add id 7 via 10.1.0.1 dev v0",
                                        "ip route add default nhid 7 metric 200",
                                        "ip route add default via 10.1.0.254 dev v0 metric 100"}
            << "10.1.0.254"
            << "0.0.0.0";
    }

    void gatewayThroughNexthop() {
        QFETCH(std::vector<std::string>, routes);
        QFETCH(QString, v0);
        QFETCH(QString, v2);
        WENLO_NEED_NETNS();
        std::vector<std::string> setup = withPrivateFiles({
            "echo 0 > /proc/sys/net/ipv4/nexthop_compat_mode",
            "ip link add v0 index 10 type veth peer name v1 index 11",
            "ip link add v2 index 12 type veth peer name v3 index 13",
            "for i in v0 v1 v2 v3; do ip link set $i up || exit 1; done",
            "ip addr add 10.1.0.2/24 dev v0",
            "ip addr add 10.2.0.2/24 dev v2",
        });
        setup.insert(setup.end(), routes.begin(), routes.end());
        const auto result = wenlo::test::runInNetns(setup, callModule);
        QVERIFY2(result.ok, result.error.c_str());
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
        QCOMPARE(out["rc"].toInt(), int(kNoError));
        QMap<QString, QString> gateways;
        for (const QJsonValue& r : out["records"].toArray())
            gateways[r.toObject()["name"].toString()] = r.toObject()["gateway"].toString();
        QCOMPARE(gateways.value("v0"), v0);
        QCOMPARE(gateways.value("v2"), v2);
    }

    // Addresses changing on one adapter while another holds 2,000: the kernel marks many dumps as
    // interrupted. A machine with adapters is never reported as having none, nor the quiet adapter
    // without its addresses.
    void adaptersUnderChurn() {
        WENLO_NEED_NETNS();
        const std::vector<std::string> setup = withPrivateFiles({
            "ip link add a0 index 10 type veth peer name a1 index 11",
            "ip link add b0 index 20 type veth peer name b1 index 21",
            "for i in $(seq 0 1999); do echo \"addr add 10.20.$((i / 250)).$((i % 250 + 1))/32 dev a0\"; done | "
            "ip -batch -",
        });
        wenlo::test::NetnsOptions options;
        options.timeoutMs = 120000;
        const auto result = wenlo::test::runInNetns(
            setup,
            [] {
                const int churn = wenlo::test::startBackground(
                    "while :; do for i in $(seq 500); do echo 'addr add 10.9.9.9/32 dev b0'; "
                    "echo 'addr del 10.9.9.9/32 dev b0'; done | ip -batch -; done");
                QStringList bad;
                std::vector<std::uint64_t> storage(1 << 15);
                for (int call = 0; call < 50 && bad.size() < 3; ++call) {
                    std::uint32_t size = std::uint32_t(storage.size() * 8);
                    const std::uint32_t rc = getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(storage.data()), &size);
                    if (rc != kNoError) {
                        bad << QString("call %1: rc %2").arg(call).arg(rc);
                        continue;
                    }
                    const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(storage.data());
                    int records = 0, addresses = 0;
                    for (const IP_ADAPTER_INFO* r = first; r && records < 16; r = r->Next)
                        ++records;
                    for (const IP_ADDR_STRING* a = &first->IpAddressList; a && addresses < 4000; a = a->Next)
                        ++addresses;
                    if (records != 4 || std::strcmp(first->AdapterName, "a0") != 0 || addresses != 2000)
                        bad << QString("call %1: %2 records, %3 addresses on the first")
                                   .arg(call)
                                   .arg(records)
                                   .arg(addresses);
                }
                wenlo::test::stopBackground(churn);
                return bad.join('\n').toStdString();
            },
            options);
        QVERIFY2(result.ok, result.error.c_str());
        QVERIFY2(result.output.empty(), result.output.c_str());
    }
};

QTEST_GUILESS_MAIN(IphlpapiModuleTest)
#include "test_module.moc"
