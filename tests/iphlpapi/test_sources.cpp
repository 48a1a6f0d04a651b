// The readers of the DHCP clients' lease files, Samba's configuration and udev's database, and the
// Description text, on small hand-made inputs of the kinds found on real systems.

#include "fixtures/ipv4.h"
#include "iphlpapi/adapters.h"
#include "iphlpapi/nmbus.h"
#include "iphlpapi/sources.h"

#include <QtTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <linux/if_arp.h>
#include <linux/if_addr.h>
#include <sys/utsname.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace wenlo::iphlpapi;
using wenlo::test::dotted;
using wenlo::test::ip;
using wenlo::test::utc;

namespace {

QStringList dottedList(const std::vector<std::uint32_t>& addresses) {
    QStringList list;
    for (std::uint32_t a : addresses)
        list << dotted(a);
    return list;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

/// Every source folder of SourcePaths inside root, none of them made yet.
SourcePaths pathsUnder(const std::filesystem::path& root) {
    SourcePaths paths;
    paths.sysClassNet = root / "sys-class-net";
    paths.udevData = root / "udev";
    paths.networkdLeases = root / "networkd";
    paths.dhclientDir = root / "dhcp";
    paths.networkManagerDir = root / "nm";
    paths.sambaConfig = root / "smb.conf";
    return paths;
}

wenlo::rtnl::Link link(int index, const char* name, std::uint16_t type, const char* kind = "",
                       const char* parentDevice = "") {
    wenlo::rtnl::Link l;
    l.index = index;
    l.name = name;
    l.type = type;
    l.kind = kind;
    l.parentDevice = parentDevice;
    if (type == ARPHRD_LOOPBACK)
        l.flags = IFF_LOOPBACK;
    return l;
}

wenlo::rtnl::Address address(int index, const char* text, std::uint32_t flags = IFA_F_PERMANENT) {
    wenlo::rtnl::Address a;
    a.index = index;
    a.address = ip(text);
    a.prefixLen = 24;
    a.flags = flags;
    return a;
}

} // namespace

class IphlpapiSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void dhclientLeases_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<bool>("anyInterface");
        QTest::addColumn<QString>("server"); // empty: no lease expected
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("expires");
        QTest::addColumn<QStringList>("wins");

        QTest::newRow("weekday date form")
            << "lease {\n interface \"eth0\";\n fixed-address 10.0.0.5;\n"
               " option dhcp-server-identifier 10.0.0.1;\n option dhcp-lease-time 86400;\n"
               " option netbios-name-servers 10.0.0.7,10.0.0.8;\n"
               " expire 3 2025/02/19 07:08:09;\n}\n"
            << "eth0" << false << "10.0.0.1" << qint64(86400) << utc(2025, 2, 19, 7, 8, 9)
            << QStringList{"10.0.0.7", "10.0.0.8"};
        QTest::newRow("epoch form with comment")
            << "lease { interface \"wlan0\"; option dhcp-server-identifier 192.168.1.1;\n"
               "  expire epoch 1739948889; # Wed Feb 19 07:08:09 2025\n}"
            << "wlan0" << false << "192.168.1.1" << qint64(-1) << qint64(1739948889) << QStringList{};
        QTest::newRow("another interface's block is skipped")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; }\n"
               "lease { interface \"eth1\"; option dhcp-server-identifier 10.9.9.9; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        QTest::newRow("block without interface in a shared file")
            << "lease { option dhcp-server-identifier 10.0.0.1; }"
            << "eth0" << false << "" << qint64(-1) << qint64(-1) << QStringList{};
        QTest::newRow("block without interface in the interface's file")
            << "lease { option dhcp-server-identifier 10.0.0.1; }"
            << "eth0" << true << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        QTest::newRow("malformed values are dropped, the rest kept")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.300;\n"
               " option dhcp-lease-time -5; option dhcp-lease-time x;\n expire 3 2025/13/19 07:08:09;\n"
               " option netbios-name-servers 10.0.0.7, bogus, 10.0.0.9; }"
            << "eth0" << false << "0.0.0.0" << qint64(-1) << qint64(-1) << QStringList{"10.0.0.7", "10.0.0.9"};
        QTest::newRow("block cut off at the end: the complete one before counts")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; }\n"
               "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2;"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        QTest::newRow("nested braces and top-level statements")
            << "default-duid \"\\000\\001\";\nlease { interface \"eth0\"; option unknown-245 { a; b; };\n"
               " option dhcp-server-identifier 10.0.0.1; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        // A write cut short, then later leases appended: the newest complete block counts.
        QTest::newRow("block cut off in the middle: later blocks still count")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; expire epoch 1000000000;\n"
               "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2; option dhcp-lease-time 60;\n"
               "  expire epoch 1739948889; }\n"
            << "eth0" << false << "10.0.0.2" << qint64(60) << qint64(1739948889) << QStringList{};
        QTest::newRow("block cut off inside a statement")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2; }\n"
               "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.3; expire 3 2025/0\n"
               "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.4; }\n"
               "lease { interface \"eth0\"; option dhcp-server-"
            << "eth0" << false << "10.0.0.4" << qint64(-1) << qint64(-1) << QStringList{};
        // Quoted text comes from the DHCP server and is never syntax.
        QTest::newRow("quoted braces are values")
            << "lease { interface \"eth0\"; option domain-name \"}\"; option dhcp-server-identifier 10.0.0.1; }\n"
               "lease { interface \"eth0\"; option domain-name \"{\"; option dhcp-server-identifier 10.0.0.2;\n"
               "  expire epoch 1739948889; }\n"
            << "eth0" << false << "10.0.0.2" << qint64(-1) << qint64(1739948889) << QStringList{};
        QTest::newRow("quoted keywords and semicolons are values")
            << "lease { interface \"eth0\"; option domain-name \"lease {\"; option dhcp-server-identifier 10.0.0.1;"
               " option host-name \";\"; expire epoch 1739948889; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(1739948889) << QStringList{};
        QTest::newRow("out-of-range epoch and lease time")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1;\n"
               " option dhcp-lease-time 9223372036854775807; expire epoch -9223372036854775808; }\n"
               "lease { interface \"eth1\"; option dhcp-server-identifier 10.0.0.1;\n"
               " option dhcp-lease-time 4294967296; expire epoch 253402300800; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        QTest::newRow("date form past the year 9999")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; expire 5 9999/12/31 23:59:60; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        QTest::newRow("largest values in range")
            << "lease { interface \"eth1\"; option dhcp-server-identifier 10.0.0.1;\n"
               " option dhcp-lease-time 4294967295; expire epoch 253402300799; }\n"
            << "eth1" << false << "10.0.0.1" << qint64(4294967295) << qint64(253402300799) << QStringList{};
        QTest::newRow("empty") << ""
                               << "eth0" << true << "" << qint64(-1) << qint64(-1) << QStringList{};
    }

    void dhclientLeases() {
        QFETCH(QString, text);
        QFETCH(QString, interface);
        QFETCH(bool, anyInterface);
        QFETCH(QString, server);
        QFETCH(qint64, seconds);
        QFETCH(qint64, expires);
        QFETCH(QStringList, wins);

        const std::string input = text.toStdString();
        const auto lease = parseDhclientLeases(input, interface.toStdString(), anyInterface);
        QCOMPARE(lease.has_value(), !server.isEmpty());
        if (!lease)
            return;
        QCOMPARE(dotted(lease->server), server);
        QCOMPARE(lease->seconds.value_or(-1), seconds);
        QCOMPARE(lease->expires.value_or(-1), expires);
        QCOMPARE(dottedList(lease->wins), wins);
    }

    // The start of a lease is its end less its length, only with both in range and without overflow.
    void leaseArithmetic_data() {
        QTest::addColumn<qint64>("expires");  // -1: not given
        QTest::addColumn<qint64>("seconds");  // -1: not given
        QTest::addColumn<qint64>("obtained"); // -1: none
        constexpr qint64 kMin = std::numeric_limits<qint64>::min(), kMax = std::numeric_limits<qint64>::max();

        QTest::newRow("ordinary") << qint64(1739948889) << qint64(3600) << qint64(1739945289);
        QTest::newRow("longest lease") << qint64(5000000000) << qint64(4294967295) << qint64(705032705);
        QTest::newRow("start at the epoch") << qint64(3600) << qint64(3600) << qint64(0);
        QTest::newRow("start before the epoch") << qint64(3600) << qint64(3601) << qint64(-1);
        QTest::newRow("smallest epoch, largest lease") << kMin << kMax << qint64(-1);
        QTest::newRow("largest epoch, smallest lease") << kMax << kMin << qint64(-1);
        QTest::newRow("negative lease") << qint64(1739948889) << qint64(-5) << qint64(-1);
        QTest::newRow("epoch past the year 9999") << qint64(253402300800) << qint64(0) << qint64(-1);
        QTest::newRow("no lease time") << qint64(1739948889) << qint64(-1) << qint64(-1);
    }

    void leaseArithmetic() {
        QFETCH(qint64, expires);
        QFETCH(qint64, seconds);
        QFETCH(qint64, obtained);
        Lease lease;
        if (expires != -1)
            lease.expires = expires;
        if (seconds != -1)
            lease.seconds = seconds;
        QCOMPARE(leaseObtained(lease).value_or(-1), obtained);
    }

    // A time namespace's offsets as the kernel lists them: the monotonic clock's is the one that counts.
    void monotonicOffsetOfTimeNamespace_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("hundredths");

        QTest::newRow("first namespace") << QByteArray(
                                                "monotonic           0         0\nboottime            0         0\n")
                                         << qint64(0);
        QTest::newRow("ahead") << QByteArray("monotonic     1000000 250000000\nboottime      7 0\n")
                               << qint64(100000025);
        QTest::newRow("behind (whole seconds down, nanoseconds up)")
            << QByteArray("boottime 0 0\nmonotonic -5 500000000\n") << qint64(-450);
        QTest::newRow("clocks by number, as the first kernels wrote them")
            << QByteArray("1 12 0\n7 3 0\n") << qint64(1200);
        QTest::newRow("boot-time clock only") << QByteArray("boottime 5 0\n") << qint64(0);
        QTest::newRow("nanoseconds out of range") << QByteArray("monotonic 5 1000000000\n") << qint64(0);
        QTest::newRow("not a number") << QByteArray("monotonic 5x 0\n") << qint64(0);
        QTest::newRow("empty") << QByteArray() << qint64(0);
    }

    void monotonicOffsetOfTimeNamespace() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, hundredths);
        QCOMPARE(monotonicOffset(std::string_view(text.constData(), std::size_t(text.size()))), hundredths);
    }

    // The same bounds in every reader: NetworkManager's options and the networkd form.
    void leaseValuesOutOfRange() {
        const auto manager = leaseFromNetworkManagerOptions({{"dhcp_server_identifier", "192.168.1.1"},
                                                             {"dhcp_lease_time", "9223372036854775807"},
                                                             {"expiry", "-9223372036854775808"}});
        QVERIFY(manager);
        QVERIFY(!manager->seconds);
        QVERIFY(!manager->expires);
        const auto networkd = parseNetworkdLease("ADDRESS=10.0.0.5\nLIFETIME=4294967296\n");
        QVERIFY(networkd);
        QVERIFY(!networkd->seconds);
        QCOMPARE(parseNetworkdLease("ADDRESS=10.0.0.5\nLIFETIME=4294967295\n")->seconds.value_or(-1), 4294967295);
    }

    // A lease of an address the interface no longer has is stale, even when it is the last one.
    void dhclientStaleLeaseSkipped() {
        const std::string text = "lease { interface \"eth0\"; fixed-address 10.0.0.5; option dhcp-server-identifier "
                                 "10.0.0.1; }\nlease { interface \"eth0\"; fixed-address 10.7.0.5; "
                                 "option dhcp-server-identifier 10.7.0.1; }\n";
        const auto lease = parseDhclientLeases(text, "eth0", false, {*parseIpv4("10.0.0.5")});
        QVERIFY(lease);
        QCOMPARE(dotted(lease->server), QString("10.0.0.1"));
        QVERIFY(!parseDhclientLeases(text, "eth0", false, {*parseIpv4("10.9.0.5")}));
    }

    void otherLeaseForms() {
        const auto networkd = parseNetworkdLease("# This is private data. Do not parse.\nADDRESS=10.0.0.5\n"
                                                 "SERVER_ADDRESS=10.0.0.1\nLIFETIME=oops\nbroken line\n");
        QVERIFY(networkd);
        QCOMPARE(dotted(networkd->server), QString("10.0.0.1"));
        QCOMPARE(dotted(networkd->address), QString("10.0.0.5"));
        QVERIFY(!networkd->seconds);
        QVERIFY(!parseNetworkdLease("junk\n=\n"));

        const auto manager = leaseFromNetworkManagerOptions({{"dhcp_server_identifier", "192.168.1.1"},
                                                             {"dhcp_lease_time", "3600"},
                                                             {"expiry", "1739948889"},
                                                             {"netbios_name_servers", "192.168.1.2 192.168.1.3"}});
        QVERIFY(manager);
        QCOMPARE(dotted(manager->server), QString("192.168.1.1"));
        QCOMPARE(manager->seconds.value_or(-1), 3600);
        QCOMPARE(manager->expires.value_or(-1), 1739948889);
        QCOMPARE(dottedList(manager->wins), (QStringList{"192.168.1.2", "192.168.1.3"}));
        QVERIFY(!leaseFromNetworkManagerOptions({{"dhcp_lease_time", "3600"}}));
    }

    // One LeaseFiles answers for every interface of a call from a single listing of each folder and a
    // single read of dhclient.leases; each interface still gets its own lease, from the first source
    // in order that has one for its address.
    void leaseFilesInOrder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        const SourcePaths paths = pathsUnder(root);
        auto block = [](const char* interface, const char* address, const char* server) {
            std::string text = "lease {\n";
            if (*interface)
                text += std::string("  interface \"") + interface + "\";\n";
            return text + "  fixed-address " + address + ";\n  option dhcp-server-identifier " + server + ";\n}\n";
        };
        writeFile(root / "networkd/2", "ADDRESS=10.0.2.5\nSERVER_ADDRESS=10.0.2.1\n");
        writeFile(root / "networkd/3", "ADDRESS=10.9.9.9\nSERVER_ADDRESS=10.0.3.99\n"); // another address: stale
        writeFile(root / "dhcp/dhclient.eth3.leases", block("", "10.0.3.5", "10.0.3.1"));
        writeFile(root / "dhcp/dhclient.leases",
                  block("eth4", "10.0.4.5", "10.0.4.1") + block("eth5", "10.0.5.5", "10.0.5.1") +
                      block("eth4", "10.0.4.5", "10.0.4.2") + block("", "10.0.6.5", "10.0.6.66"));
        // NetworkManager's files: <client>-<connection id>-<interface>.lease.
        const std::filesystem::path older = root / "nm/dhclient-0b1f6a8e-3c1d-4f7a-9e2b-5d6c7a8b9c01-eth6.lease";
        const std::filesystem::path newer = root / "nm/dhclient-6f0c1b2a3d4e5f60718293a4b5c6d7e8f9a0b1c2-eth6.lease";
        writeFile(older, block("", "10.0.6.5", "10.0.6.1"));
        writeFile(newer, block("", "10.0.6.5", "10.0.6.2")); // the id of an old configuration: 40 digits
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(older, now - std::chrono::hours(2));
        std::filesystem::last_write_time(newer, now - std::chrono::hours(1));
        writeFile(root / "nm/dhclient-2c7d1e4f-8a9b-4c3d-a1e2-f3a4b5c6d7e8-xeth7.lease",
                  block("", "10.0.7.5", "10.0.7.66")); // xeth7's, not eth7's
        writeFile(root / "nm/internal-9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d-eth7.lease",
                  "ADDRESS=10.0.7.5\nSERVER_ADDRESS=10.0.7.1\n");
        // x-w0's lease ends in "-w0.lease" too, and a name that is no connection id is nobody's.
        writeFile(root / "nm/internal-4e5f6a7b-8c9d-4e0f-a1b2-c3d4e5f6a7b8-x-w0.lease",
                  "ADDRESS=10.0.9.5\nSERVER_ADDRESS=10.0.9.66\n");
        writeFile(root / "nm/internal-backup-w1.lease", "ADDRESS=10.0.9.6\nSERVER_ADDRESS=10.0.9.67\n");

        struct Case {
            int index;
            const char* name;
            std::vector<std::uint32_t> addresses;
            const char* server; // empty: no lease
        };
        const Case cases[] = {
            {2, "eth2", {ip("10.0.2.5")}, "10.0.2.1"}, // networkd
            {3, "eth3", {ip("10.0.3.5")}, "10.0.3.1"}, // dhclient's file of the interface
            {4, "eth4", {ip("10.0.4.5")}, "10.0.4.2"}, // the last block of the shared file
            {5, "eth5", {ip("10.0.5.5")}, "10.0.5.1"},
            {6, "eth6", {ip("10.0.6.5")}, "10.0.6.2"}, // NetworkManager's dhclient, newest file
            {7, "eth7", {ip("10.0.7.5")}, "10.0.7.1"}, // NetworkManager's own client
            {8, "eth8", {ip("10.0.8.5")}, ""},         // nowhere
            {9, "w0", {ip("10.0.9.5")}, ""},           // x-w0's file is not w0's
            {10, "x-w0", {ip("10.0.9.5")}, "10.0.9.66"},
            {11, "w1", {ip("10.0.9.6")}, ""},
            {2, "eth2", {}, ""},               // no address, no lease
            {4, "eth4", {ip("10.0.4.6")}, ""}, // the shared file's leases are of another address
        };
        LeaseFiles files(paths);
        for (const Case& c : cases) {
            const auto lease = files.find(c.index, c.name, c.addresses);
            QVERIFY2(lease.has_value() == (*c.server != '\0'), c.name);
            if (lease)
                QCOMPARE(dotted(lease->server), QString(c.server));
        }
    }

    // The size answered before any file is read is the size of the records written after.
    void sizeFromSnapshot() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        wenlo::rtnl::Snapshot snapshot;
        snapshot.links = {link(1, "lo", ARPHRD_LOOPBACK), link(2, "t0", ARPHRD_NONE, "tun"),
                          link(3, "v0", ARPHRD_ETHER, "veth"), link(4, "v1", ARPHRD_ETHER, "veth")};
        snapshot.addresses = {address(1, "127.0.0.1"),
                              address(1, "127.0.0.2"),
                              address(3, "10.0.0.2"),
                              address(4, "10.1.0.2"),
                              address(3, "10.0.1.2", IFA_F_SECONDARY),
                              address(3, "10.0.2.2"),
                              address(9, "10.9.0.2")}; // 9: a link gone meanwhile
        const auto adapters =
            collectAdapters(snapshot, pathsUnder(dir.path().toStdString()), Clocks::now(), BusQuery::Skip);
        QCOMPARE(adapters.size(), std::size_t(3));
        const std::uint32_t expected =
            3 * sizeof(wenlo::platform::IP_ADAPTER_INFO) + 2 * sizeof(wenlo::platform::IP_ADDR_STRING);
        QCOMPARE(requiredSize(snapshot), expected);
        QCOMPARE(requiredSize(adapters), expected);
        snapshot.links.resize(1);
        QCOMPARE(requiredSize(snapshot), 0u);
    }

    // sysfs tells the driver and whether an Ethernet link is wireless, for links on a device; a link
    // the kernel reports without a device is not looked up there.
    void sysfsForLinksOnDevices() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        for (const char* name : {"wl0", "vx0"}) {
            std::filesystem::create_directories(root / "sys-class-net" / name / "phy80211");
            std::filesystem::create_directories(root / "sys-class-net" / name / "device");
            std::filesystem::create_symlink("../../../bus/pci/drivers/iwlwifi",
                                            root / "sys-class-net" / name / "device/driver");
        }
        wenlo::rtnl::Snapshot snapshot;
        snapshot.links = {link(2, "wl0", ARPHRD_ETHER, "", "0000:00:14.3"), link(3, "vx0", ARPHRD_ETHER, "veth")};
        const auto adapters = collectAdapters(snapshot, pathsUnder(root), Clocks::now(), BusQuery::Skip);
        QCOMPARE(adapters.size(), std::size_t(2));
        QCOMPARE(adapters[0].type, wenlo::platform::kIfTypeIeee80211);
        QCOMPARE(QString::fromStdString(adapters[0].description), QString("wl0 - iwlwifi"));

        utsname system{};
        int major = 0, minor = 0;
        if (uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2 ||
            major * 100 + minor < 516)
            QSKIP("the kernel does not name the device under a link (before Linux 5.16)");
        QCOMPARE(adapters[1].type, wenlo::platform::kIfTypeEthernet);
        QCOMPARE(QString::fromStdString(adapters[1].description), QString("vx0 - veth"));
    }

    void sambaWins_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("wins");

        QTest::newRow("global section") << "[global]\n   workgroup = HOME\n   wins server = 10.0.0.2 10.0.0.3\n"
                                        << QStringList{"10.0.0.2", "10.0.0.3"};
        QTest::newRow("name spelled differently, tags, commas") << "[ GLOBAL ]\nWINS_Server = a:10.0.0.2, b:10.0.0.3\n"
                                                                << QStringList{"10.0.0.2", "10.0.0.3"};
        QTest::newRow("other section only") << "[global]\n[homes]\nwins server = 10.0.0.2\n" << QStringList{};
        QTest::newRow("commented out") << "[global]\n; wins server = 10.0.0.2\n# wins server = 10.0.0.3\n"
                                       << QStringList{};
        QTest::newRow("continued line") << "[global]\nwins server = 10.0.0.2 \\\n  10.0.0.3\n"
                                        << QStringList{"10.0.0.2", "10.0.0.3"};
        QTest::newRow("host names are not addresses") << "[global]\nwins server = winsbox 10.0.0.4\n"
                                                      << QStringList{"10.0.0.4"};
    }

    void sambaWins() {
        QFETCH(QString, text);
        QFETCH(QStringList, wins);
        QCOMPARE(dottedList(parseSambaWins(text.toStdString())), wins);
    }

    void description_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("expected");

        QTest::newRow("model wins") << "Intel Corporation 82540EM Gigabit Ethernet Controller"
                                    << "e1000"
                                    << ""
                                    << ""
                                    << "eth0 - Intel Corporation 82540EM Gigabit Ethernet Controller";
        QTest::newRow("driver") << ""
                                << "virtio_net"
                                << ""
                                << ""
                                << "eth0 - virtio_net";
        QTest::newRow("kind and alias") << ""
                                        << ""
                                        << "bridge"
                                        << "uplink"
                                        << "eth0 - bridge (uplink)";
        QTest::newRow("name only") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "eth0";
    }

    void description() {
        QFETCH(QString, model);
        QFETCH(QString, driver);
        QFETCH(QString, kind);
        QFETCH(QString, alias);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(describe("eth0", model.toStdString(), driver.toStdString(), kind.toStdString(),
                                                 alias.toStdString())),
                 expected);
    }

    // A long alias is cut to the field, never inside a UTF-8 character.
    void descriptionTruncated() {
        std::string alias;
        for (int i = 0; i < 100; ++i)
            alias += "\xc3\xa9"; // é
        const std::string text = describe("eth0", "", "", "veth", alias);
        QVERIFY(text.size() <= wenlo::platform::kMaxAdapterDescriptionLength + 3);
        QVERIFY(text.size() >= wenlo::platform::kMaxAdapterDescriptionLength + 1);
        QVERIFY(QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() == QByteArray::fromStdString(text));
    }

    void udevModel() {
        QCOMPARE(QString::fromStdString(parseUdevModel("I:123\nE:ID_MODEL_FROM_DATABASE=82540EM Gigabit Ethernet\n"
                                                       "E:ID_VENDOR_FROM_DATABASE=Intel Corporation\nG:systemd\n")),
                 QString("Intel Corporation 82540EM Gigabit Ethernet"));
        QCOMPARE(QString::fromStdString(parseUdevModel("E:ID_NET_DRIVER=e1000\n")), QString());
    }
};

QTEST_GUILESS_MAIN(IphlpapiSourcesTest)
#include "test_sources.moc"
