// The readers of the DHCP clients' lease files, Samba's configuration and udev's database, and the
// Description text, on small hand-made inputs of the kinds found on real systems.

#include "iphlpapi/adapters.h"
#include "iphlpapi/nmbus.h"
#include "iphlpapi/sources.h"

#include <QtTest>

#include <arpa/inet.h>

using namespace wenlo::iphlpapi;

namespace {

QString dotted(std::uint32_t address) {
    char text[16];
    in_addr in{address};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return QString::fromLatin1(text);
}

// Keeps the order of the vector, so list comparisons also check the order in which the parser kept
// the addresses.
QStringList dottedList(const std::vector<std::uint32_t>& addresses) {
    QStringList list;
    for (std::uint32_t a : addresses)
        list << dotted(a);
    return list;
}

// Seconds since the epoch for a calendar time read as UTC. It gives the expected expiry for lease
// lines written in the date form, so the expectation does not depend on the machine's time zone.
qint64 utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

// Data-driven QtTest slots. Each *_data slot declares columns and adds rows. Then the slot of the
// same name without the suffix runs once per row and reads that row's values with QFETCH.
class IphlpapiSourcesTest : public QObject {
    Q_OBJECT

private slots:
    // An expected time of -1 means the optional stays empty, since the test reads it through
    // value_or(-1). With anyInterface true, the text is treated as the interface's own lease file,
    // so blocks that name no interface count.
    void dhclientLeases_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<bool>("anyInterface");
        QTest::addColumn<QString>("server"); // empty: no lease expected
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("expires");
        QTest::addColumn<QStringList>("wins");

        // The weekday digit in front of the date is not part of the time: "3 2025/02/19 07:08:09"
        // is expected to become utc(2025, 2, 19, 7, 8, 9).
        QTest::newRow("weekday date form")
            << "lease {\n interface \"eth0\";\n fixed-address 10.0.0.5;\n"
               " option dhcp-server-identifier 10.0.0.1;\n option dhcp-lease-time 86400;\n"
               " option netbios-name-servers 10.0.0.7,10.0.0.8;\n"
               " expire 3 2025/02/19 07:08:09;\n}\n"
            << "eth0" << false << "10.0.0.1" << qint64(86400) << utc(2025, 2, 19, 7, 8, 9)
            << QStringList{"10.0.0.7", "10.0.0.8"};
        // The text after "#" on the expire line must be ignored. There is no dhcp-lease-time here,
        // so seconds stays empty.
        QTest::newRow("epoch form with comment")
            << "lease { interface \"wlan0\"; option dhcp-server-identifier 192.168.1.1;\n"
               "  expire epoch 1739948889; # Wed Feb 19 07:08:09 2025\n}"
            << "wlan0" << false << "192.168.1.1" << qint64(-1) << qint64(1739948889) << QStringList{};
        // The eth1 block comes last but names another interface. It is passed over, and the
        // earlier eth0 block is the one returned.
        QTest::newRow("another interface's block is skipped")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; }\n"
               "lease { interface \"eth1\"; option dhcp-server-identifier 10.9.9.9; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        // When the text is read as a file shared by several interfaces, a block that names no
        // interface belongs to none of them, so no lease results.
        QTest::newRow("block without interface in a shared file")
            << "lease { option dhcp-server-identifier 10.0.0.1; }"
            << "eth0" << false << "" << qint64(-1) << qint64(-1) << QStringList{};
        // The same block is accepted once anyInterface says the whole file belongs to this
        // interface.
        QTest::newRow("block without interface in the interface's file")
            << "lease { option dhcp-server-identifier 10.0.0.1; }"
            << "eth0" << true << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        // The lease is still returned with an invalid server, and its server reads as 0.0.0.0. A
        // negative or non-numeric lease time, month 13 and the "bogus" list item are each dropped
        // alone, and the two valid WINS addresses are kept.
        QTest::newRow("malformed values are dropped, the rest kept")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.300;\n"
               " option dhcp-lease-time -5; option dhcp-lease-time x;\n expire 3 2025/13/19 07:08:09;\n"
               " option netbios-name-servers 10.0.0.7, bogus, 10.0.0.9; }"
            << "eth0" << false << "0.0.0.0" << qint64(-1) << qint64(-1) << QStringList{"10.0.0.7", "10.0.0.9"};
        // The second block has no closing brace. It is discarded rather than half-read, so the
        // complete block before it is returned.
        QTest::newRow("block cut off at the end: the complete one before counts")
            << "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.1; }\n"
               "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.2;"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        // The braces of the option and the statement outside any lease block must not throw off
        // the count of which block the parser is in.
        QTest::newRow("nested braces and top-level statements")
            << "default-duid \"\\000\\001\";\nlease { interface \"eth0\"; option unknown-245 { a; b; };\n"
               " option dhcp-server-identifier 10.0.0.1; }\n"
            << "eth0" << false << "10.0.0.1" << qint64(-1) << qint64(-1) << QStringList{};
        // Empty text gives no lease, even when any block would be accepted.
        QTest::newRow("empty") << ""
                               << "eth0" << true << "" << qint64(-1) << qint64(-1) << QStringList{};
    }

    // A lease is expected exactly when the row names a server. The other columns are checked only
    // when a lease came back.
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

    // A lease of an address the interface no longer has is stale, even when it is the last one.
    void dhclientStaleLeaseSkipped() {
        // Two blocks for eth0 with different fixed addresses. The last one holds an address eth0
        // is not given below.
        const std::string text = "lease { interface \"eth0\"; fixed-address 10.0.0.5; option dhcp-server-identifier "
                                 "10.0.0.1; }\nlease { interface \"eth0\"; fixed-address 10.7.0.5; "
                                 "option dhcp-server-identifier 10.7.0.1; }\n";
        const auto lease = parseDhclientLeases(text, "eth0", false, {*parseIpv4("10.0.0.5")});
        QVERIFY(lease);
        QCOMPARE(dotted(lease->server), QString("10.0.0.1"));
        QVERIFY(!parseDhclientLeases(text, "eth0", false, {*parseIpv4("10.9.0.5")}));
    }

    void otherLeaseForms() {
        // The comment line, the unparsable LIFETIME and the line without "=" are tolerated. The
        // lease keeps its two addresses and has no duration.
        const auto networkd = parseNetworkdLease("# This is private data. Do not parse.\nADDRESS=10.0.0.5\n"
                                                 "SERVER_ADDRESS=10.0.0.1\nLIFETIME=oops\nbroken line\n");
        QVERIFY(networkd);
        QCOMPARE(dotted(networkd->server), QString("10.0.0.1"));
        QCOMPARE(dotted(networkd->address), QString("10.0.0.5"));
        QVERIFY(!networkd->seconds);
        // Text holding no known key gives no lease.
        QVERIFY(!parseNetworkdLease("junk\n=\n"));

        // Options as NetworkManager names them. The WINS list is separated by spaces, unlike the
        // comma-separated list in dhclient's file.
        const auto manager = leaseFromNetworkManagerOptions({{"dhcp_server_identifier", "192.168.1.1"},
                                                             {"dhcp_lease_time", "3600"},
                                                             {"expiry", "1739948889"},
                                                             {"netbios_name_servers", "192.168.1.2 192.168.1.3"}});
        QVERIFY(manager);
        QCOMPARE(dotted(manager->server), QString("192.168.1.1"));
        QCOMPARE(manager->seconds.value_or(-1), 3600);
        QCOMPARE(manager->expires.value_or(-1), 1739948889);
        QCOMPARE(dottedList(manager->wins), (QStringList{"192.168.1.2", "192.168.1.3"}));
        // The lease time alone is not enough: without a server identifier no lease is made.
        QVERIFY(!leaseFromNetworkManagerOptions({{"dhcp_lease_time", "3600"}}));
    }

    // Only the [global] section counts. Section and key names are matched regardless of case,
    // spacing and underscores, and "tag:" prefixes are stripped. Lines starting with ";" or "#"
    // are comments, and a trailing backslash joins the next line.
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

    // Compares in order, so the addresses must come back in the order the file lists them.
    void sambaWins() {
        QFETCH(QString, text);
        QFETCH(QStringList, wins);
        QCOMPARE(dottedList(parseSambaWins(text.toStdString())), wins);
    }

    // The rows show the precedence: the model beats the driver, the driver beats the link kind,
    // and the alias follows the kind in parentheses. The bare name remains when all four are
    // empty.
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

    // The name is fixed at "eth0" in every row, so the expected strings all start with it.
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
        // 100 copies of a two-byte character give a 200-byte alias, longer than the description
        // field.
        std::string alias;
        for (int i = 0; i < 100; ++i)
            alias += "\xc3\xa9"; // é
        const std::string text = describe("eth0", "", "", "veth", alias);
        // The two bounds leave a window two bytes wide, the width of one character. A cut pulled
        // back to a character boundary still lands inside it.
        QVERIFY(text.size() <= wenlo::platform::MAX_ADAPTER_DESCRIPTION_LENGTH + 3);
        QVERIFY(text.size() >= wenlo::platform::MAX_ADAPTER_DESCRIPTION_LENGTH + 1);
        // Decoding as UTF-8 and encoding again returns the same bytes only when no partial
        // sequence is left. A cut inside a character would come back as a replacement character.
        QVERIFY(QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() == QByteArray::fromStdString(text));
    }

    // The vendor goes in front of the model. Lines other than "E:" entries are ignored. A record
    // with only the driver gives an empty model, leaving the driver to describe().
    void udevModel() {
        QCOMPARE(QString::fromStdString(parseUdevModel("I:123\nE:ID_MODEL_FROM_DATABASE=82540EM Gigabit Ethernet\n"
                                                       "E:ID_VENDOR_FROM_DATABASE=Intel Corporation\nG:systemd\n")),
                 QString("Intel Corporation 82540EM Gigabit Ethernet"));
        QCOMPARE(QString::fromStdString(parseUdevModel("E:ID_NET_DRIVER=e1000\n")), QString());
    }
};

// Generates a main that runs the slots without a GUI application. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(IphlpapiSourcesTest)
#include "sources_test.moc"
