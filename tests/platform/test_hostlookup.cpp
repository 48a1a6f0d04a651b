// The host's own addresses: rtnl::hostAddresses() and gethostbyname(own name), checked inside private
// network namespaces where the test decides which interfaces, addresses and routes exist.

#include "fixtures/ipv4.h"
#include "fixtures/netns.h"
#include "platform/posix/rtnl.h"
#include "platform/sockets.h"

#include <QtTest>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>

using wenlo::test::dotted;
using wenlo::test::ip;

namespace {

/// A veth pair named <name>0/<name>1 with fixed interface indexes, both ends up.
std::vector<std::string> vethPair(const std::string& name, int index) {
    return {"ip link add " + name + "0 index " + std::to_string(index) + " type veth peer name " + name + "1 index " +
                std::to_string(index + 1),
            "ip link set " + name + "0 up", "ip link set " + name + "1 up"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// Adds and deletes an address on b0 as fast as the kernel takes it, until stopped.
constexpr const char* kChurn = "while :; do for i in $(seq 500); do echo 'addr add 10.9.9.9/32 dev b0'; "
                               "echo 'addr del 10.9.9.9/32 dev b0'; done | ip -batch -; done";

/// Both answers, as "rtnl-list|gethostbyname-list", each comma-separated.
std::string lookUpBoth() {
    QStringList fromKernel;
    for (std::uint32_t address : wenlo::rtnl::hostAddresses())
        fromKernel << dotted(address);

    QStringList fromLookup;
    char name[256];
    if (wenlo::platform::gethostname(name, sizeof name) != 0)
        return "gethostname failed";
    const wenlo::platform::hostent* entry = wenlo::platform::gethostbyname(name);
    if (!entry)
        return "gethostbyname gave null";
    if (entry->h_addrtype != AF_INET || entry->h_length != 4)
        return "gethostbyname gave a non-IPv4 entry";
    for (char** p = entry->h_addr_list; *p; ++p) {
        std::uint32_t address;
        std::memcpy(&address, *p, 4);
        fromLookup << dotted(address);
    }
    return (fromKernel.join(',') + '|' + fromLookup.join(',')).toStdString();
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(wenlo::rtnl::Snapshot)

class HostLookupTest : public QObject {
    Q_OBJECT

private slots:
    void ownAddresses_data() {
        QTest::addColumn<std::vector<std::string>>("setup");
        QTest::addColumn<bool>("loopbackUp");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one veth address")
            << (vethPair("a", 10) + std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0"}) << false
            << QStringList{"10.0.1.2"};
        // The lower-metric default route picks the first interface, whichever index it has.
        QTest::newRow("lower metric on the higher index")
            << (vethPair("x", 10) + vethPair("y", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                         "ip route add default via 10.0.1.1 dev x0 metric 200",
                                         "ip route add default via 10.0.2.1 dev y0 metric 100"})
            << false << QStringList{"10.0.2.2", "10.0.1.2"};
        QTest::newRow("lower metric on the lower index")
            << (vethPair("x", 10) + vethPair("y", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                         "ip route add default via 10.0.1.1 dev x0 metric 100",
                                         "ip route add default via 10.0.2.1 dev y0 metric 200"})
            << false << QStringList{"10.0.1.2", "10.0.2.2"};
        QTest::newRow("main table wins over a lower metric elsewhere")
            << (vethPair("x", 10) + vethPair("y", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                         "ip route add default via 10.0.2.1 dev y0 metric 500",
                                         "ip route add default via 10.0.1.1 dev x0 metric 1 table 100"})
            << false << QStringList{"10.0.2.2", "10.0.1.2"};
        QTest::newRow("other table when main has no default")
            << (vethPair("x", 10) + vethPair("y", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                         "ip route add default via 10.0.2.1 dev y0 table 100"})
            << false << QStringList{"10.0.2.2", "10.0.1.2"};
        QTest::newRow("down interface skipped")
            << (vethPair("a", 10) + vethPair("b", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                         "ip link set b0 down", "ip route add default via 10.0.1.1 dev a0"})
            << false << QStringList{"10.0.1.2"};
        // The peer down leaves the interface up but not running.
        QTest::newRow("up but not running skipped")
            << (vethPair("a", 10) + vethPair("b", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                         "ip link set b1 down"})
            << false << QStringList{"10.0.1.2"};
        QTest::newRow("secondary after primary")
            << (vethPair("a", 10) + vethPair("b", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0", "ip addr add 10.0.1.3/24 dev a0",
                                         "ip addr add 10.0.9.9/24 dev a0", "ip addr add 10.0.2.2/24 dev b0",
                                         "ip route add default via 10.0.2.1 dev b0"})
            << false << QStringList{"10.0.2.2", "10.0.1.2", "10.0.9.9", "10.0.1.3"};
        // Without a default route a lower index would come first; a link-local address comes last anyway.
        QTest::newRow("link-local after every other address")
            << (vethPair("a", 10) + vethPair("b", 20) +
                std::vector<std::string>{"ip addr add 169.254.3.4/16 dev a0", "ip addr add 192.168.1.5/24 dev b0",
                                         "ip addr add 10.0.1.2/24 dev a0"})
            << false << QStringList{"10.0.1.2", "192.168.1.5", "169.254.3.4"};
        // A default route through a nexthop object, which the kernel then sends without its interface.
        const std::vector<std::string> noCompat{"echo 0 > /proc/sys/net/ipv4/nexthop_compat_mode"};
        QTest::newRow("default route through a nexthop object")
            << (noCompat + vethPair("x", 10) + vethPair("y", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                         "ip nexthop add id 7 via 10.0.2.1 dev y0", "ip route add default nhid 7"})
            << false << QStringList{"10.0.2.2", "10.0.1.2"};
        QTest::newRow("default route through a nexthop group")
            << (noCompat + vethPair("x", 10) + vethPair("y", 20) +
                std::vector<std::string>{"ip addr add 10.0.1.2/24 dev x0", "ip addr add 10.0.2.2/24 dev y0",
                                         "ip nexthop add id 7 via 10.0.2.1 dev y0", "ip nexthop add id 8 group 7",
                                         "ip route add default via 10.0.1.1 dev x0 metric 100",
                                         "ip route add default nhid 8 metric 50"})
            << false << QStringList{"10.0.2.2", "10.0.1.2"};
        // The kernel's most altnames of the longest length on a1: 496 of 127 characters (the list's
        // attribute is then just under 64 KiB), which makes a1's message larger than 64 KiB.
        QTest::newRow("a link whose message passes 64 KiB")
            << (vethPair("a", 10) + vethPair("b", 20) +
                std::vector<std::string>{"n=$(printf 'a%.0s' $(seq 122)); seq -f \"link property add dev a1 altname "
                                         "%05g$n\" 496 | ip -batch -",
                                         "ip addr add 10.0.2.2/24 dev b0", "ip route add default via 10.0.2.1 dev b0"})
            << false << QStringList{"10.0.2.2"};
        QTest::newRow("loopback only") << std::vector<std::string>{} << true << QStringList{};
        QTest::newRow("no interface up") << vethPair("a", 10) + std::vector<std::string>{"ip link set a0 down"} << false
                                         << QStringList{};
    }

    void ownAddresses() {
        QFETCH(std::vector<std::string>, setup);
        QFETCH(bool, loopbackUp);
        QFETCH(QStringList, expected);
        WENLO_NEED_NETNS();

        wenlo::test::NetnsOptions options;
        options.loopbackUp = loopbackUp;
        const auto result = wenlo::test::runInNetns(setup, lookUpBoth, options);
        QVERIFY2(result.ok, result.error.c_str());

        const QStringList parts = QString::fromStdString(result.output).split('|');
        QCOMPARE(parts.size(), 2);
        const QStringList fromKernel = parts[0].split(',', Qt::SkipEmptyParts);
        const QStringList fromLookup = parts[1].split(',', Qt::SkipEmptyParts);
        QCOMPARE(fromKernel, expected);
        QCOMPARE(fromLookup, expected.isEmpty() ? QStringList{"127.0.0.1"} : expected);
    }

    // Orders the kernel could send that the namespaces above cannot produce on demand.
    void orderOfSnapshot_data() {
        QTest::addColumn<wenlo::rtnl::Snapshot>("snapshot");
        QTest::addColumn<QStringList>("expected");

        const std::uint32_t upRunning = IFF_UP | IFF_RUNNING;
        auto link = [](int index, std::uint32_t flags) {
            wenlo::rtnl::Link l;
            l.index = index;
            l.flags = flags;
            return l;
        };
        auto address = [](int index, const char* text, bool secondary) {
            wenlo::rtnl::Address a;
            a.index = index;
            a.address = ip(text);
            a.prefixLen = 24;
            a.flags = secondary ? IFA_F_SECONDARY : 0;
            return a;
        };
        auto route = [](int oif, std::uint32_t metric, std::uint32_t table) {
            wenlo::rtnl::Route r;
            r.oif = oif;
            r.priority = metric;
            r.table = table;
            r.type = RTN_UNICAST;
            return r;
        };

        wenlo::rtnl::Snapshot secondaryFirst;
        secondaryFirst.links = {link(3, upRunning)};
        secondaryFirst.addresses = {address(3, "10.0.0.3", true), address(3, "10.0.0.2", false)};
        QTest::newRow("secondary sent first") << secondaryFirst << QStringList{"10.0.0.2", "10.0.0.3"};

        wenlo::rtnl::Snapshot routeOnDown;
        routeOnDown.links = {link(2, upRunning), link(5, IFF_UP), link(7, upRunning)};
        routeOnDown.addresses = {address(2, "10.0.2.1", false), address(5, "10.0.5.1", false),
                                 address(7, "10.0.7.1", false)};
        routeOnDown.routes = {route(5, 1, RT_TABLE_MAIN), route(7, 50, RT_TABLE_MAIN), route(2, 0, RT_TABLE_LOCAL)};
        QTest::newRow("best route on a down interface, local table ignored")
            << routeOnDown << QStringList{"10.0.7.1", "10.0.2.1"};

        wenlo::rtnl::Snapshot linkLocalOnRoute;
        linkLocalOnRoute.links = {link(2, upRunning), link(3, upRunning)};
        linkLocalOnRoute.addresses = {address(3, "169.254.0.9", false), address(2, "10.0.2.1", false),
                                      address(3, "169.254.0.8", true), address(3, "10.0.3.1", true)};
        linkLocalOnRoute.routes = {route(3, 0, RT_TABLE_MAIN)};
        QTest::newRow("link-local last, even on the default route's interface")
            << linkLocalOnRoute << QStringList{"10.0.3.1", "10.0.2.1", "169.254.0.9", "169.254.0.8"};

        wenlo::rtnl::Snapshot loopback;
        loopback.links = {link(1, upRunning | IFF_LOOPBACK)};
        loopback.addresses = {address(1, "127.0.0.1", false)};
        loopback.routes = {route(1, 0, RT_TABLE_MAIN)};
        QTest::newRow("loopback left out") << loopback << QStringList{};
    }

    void orderOfSnapshot() {
        QFETCH(wenlo::rtnl::Snapshot, snapshot);
        QFETCH(QStringList, expected);
        QStringList got;
        for (std::uint32_t address : wenlo::rtnl::orderHostAddresses(snapshot))
            got << dotted(address);
        QCOMPARE(got, expected);
    }

    // Routes naming nexthop objects take the object's interface and gateway; a group gives one route
    // per member; what the kernel already resolved, and unknown or blackhole objects, stay as they are.
    void nexthopResolution_data() {
        QTest::addColumn<std::uint32_t>("nexthopId");
        QTest::addColumn<int>("oif");
        QTest::addColumn<QStringList>("expected"); // "oif gateway" of each resulting route

        QTest::newRow("single") << 7u << 0 << QStringList{"4 10.0.4.1"};
        QTest::newRow("group") << 9u << 0 << QStringList{"4 10.0.4.1", "5 10.0.5.1"};
        QTest::newRow("group with a blackhole member and an unknown one") << 10u << 0 << QStringList{"5 10.0.5.1"};
        QTest::newRow("blackhole") << 11u << 0 << QStringList{"0 0.0.0.0"};
        QTest::newRow("unknown id") << 99u << 0 << QStringList{"0 0.0.0.0"};
        QTest::newRow("already resolved by the kernel") << 7u << 6 << QStringList{"6 0.0.0.0"};
        QTest::newRow("no nexthop object") << 0u << 0 << QStringList{"0 0.0.0.0"};
    }

    void nexthopResolution() {
        QFETCH(std::uint32_t, nexthopId);
        QFETCH(int, oif);
        QFETCH(QStringList, expected);
        auto hop = [](std::uint32_t id, int out, const char* gateway, std::vector<std::uint32_t> group = {}) {
            wenlo::rtnl::Nexthop n;
            n.id = id;
            n.oif = out;
            n.gateway = *gateway ? ip(gateway) : 0;
            n.group = std::move(group);
            return n;
        };
        std::vector<wenlo::rtnl::Nexthop> nexthops = {hop(7, 4, "10.0.4.1"), hop(8, 5, "10.0.5.1"),
                                                      hop(9, 0, "", {7, 8}), hop(10, 0, "", {11, 8, 42}),
                                                      hop(11, 0, "")};
        nexthops.back().blackhole = true;
        wenlo::rtnl::Route route;
        route.type = RTN_UNICAST;
        route.table = RT_TABLE_MAIN;
        route.nexthopId = nexthopId;
        route.oif = oif;
        std::vector<wenlo::rtnl::Route> routes{route};
        wenlo::rtnl::resolveNexthops(routes, nexthops);
        QStringList got;
        for (const auto& r : routes)
            got << QString("%1 %2").arg(r.oif).arg(dotted(r.gateway));
        QCOMPARE(got, expected);
    }

    // An empty name is the local host, also when the host's own name is empty.
    void emptyHostName_data() {
        QTest::addColumn<QString>("hostName");
        QTest::newRow("host with a name") << "box";
        QTest::newRow("host name empty") << "";
    }

    void emptyHostName() {
        QFETCH(QString, hostName);
        WENLO_NEED_NETNS();
        const std::string name = hostName.toStdString();
        const auto result = wenlo::test::runInNetns(
            vethPair("a", 10) + std::vector<std::string>{"ip addr add 10.0.1.2/24 dev a0"}, [&]() -> std::string {
                if (unshare(CLONE_NEWUTS) != 0 || sethostname(name.data(), name.size()) != 0)
                    return "cannot set the host name";
                const wenlo::platform::hostent* entry = wenlo::platform::gethostbyname("");
                if (!entry)
                    return "gethostbyname(\"\") gave null";
                QStringList addresses;
                for (char** p = entry->h_addr_list; *p; ++p) {
                    std::uint32_t address;
                    std::memcpy(&address, *p, 4);
                    addresses << dotted(address);
                }
                return (QString::fromUtf8(entry->h_name) + '|' + addresses.join(',')).toStdString();
            });
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(QString::fromStdString(result.output), hostName + "|10.0.1.2");
    }

    // Addresses changing on one interface while another holds 2,000: the kernel marks many dumps as
    // interrupted. The answer must still hold every address of the quiet interface, never none and never
    // loopback in their place.
    void churnElsewhere() {
        WENLO_NEED_NETNS();
        const std::vector<std::string> setup =
            vethPair("a", 10) + vethPair("b", 20) +
            std::vector<std::string>{
                "for i in $(seq 0 1999); do echo \"addr add 10.20.$((i / 250)).$((i % 250 + 1))/32 "
                "dev a0\"; done | ip -batch -",
                "ip addr add 10.0.2.2/24 dev b0"};
        wenlo::test::NetnsOptions options;
        options.timeoutMs = 120000;
        const auto result = wenlo::test::runInNetns(
            setup,
            [] {
                const int churn = wenlo::test::startBackground(kChurn);
                QStringList bad;
                for (int call = 0; call < 20 && bad.size() < 3; ++call) {
                    const QStringList both = QString::fromStdString(lookUpBoth()).split('|');
                    for (const QString& answer : both) {
                        const QStringList addresses = answer.split(',', Qt::SkipEmptyParts);
                        int quiet = 0;
                        for (const QString& a : addresses)
                            quiet += a.startsWith("10.20.") ? 1 : 0;
                        if (quiet != 2000 || addresses.value(0) != "10.20.0.1")
                            bad << QString("call %1: %2 addresses, first %3")
                                       .arg(call)
                                       .arg(addresses.size())
                                       .arg(addresses.value(0));
                    }
                }
                wenlo::test::stopBackground(churn);
                return bad.join('\n').toStdString();
            },
            options);
        QVERIFY2(result.ok, result.error.c_str());
        QVERIFY2(result.output.empty(), result.output.c_str());
    }

    // A kernel message cut short or with a lying attribute length must not be read past its end.
    void malformedAddressMessage_data() {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("attributeLength");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("address");

        QTest::newRow("whole") << 0 << 8 << true << "10.1.2.3";
        QTest::newRow("attribute longer than the message") << 0 << 64 << false << "";
        QTest::newRow("attribute length below its header") << 0 << 2 << false << "";
        QTest::newRow("value cut off") << 2 << 8 << false << "";
        QTest::newRow("header cut off") << 14 << 8 << false << "";
    }

    void malformedAddressMessage() {
        QFETCH(int, cut);
        QFETCH(int, attributeLength);
        QFETCH(bool, parsed);
        QFETCH(QString, address);

        // nlmsghdr + ifaddrmsg + one IFA_LOCAL attribute, as the kernel lays it out.
        std::vector<std::byte> message(NLMSG_LENGTH(sizeof(ifaddrmsg)) + RTA_LENGTH(4));
        nlmsghdr nlh{};
        nlh.nlmsg_type = RTM_NEWADDR;
        ifaddrmsg ifa{};
        ifa.ifa_family = AF_INET;
        ifa.ifa_prefixlen = 24;
        ifa.ifa_index = 4;
        rtattr attr{};
        attr.rta_type = IFA_LOCAL;
        attr.rta_len = static_cast<unsigned short>(attributeLength);
        const std::uint32_t value = ip("10.1.2.3");
        std::memcpy(message.data() + NLMSG_HDRLEN, &ifa, sizeof ifa);
        std::memcpy(message.data() + NLMSG_LENGTH(sizeof ifa), &attr, sizeof attr);
        std::memcpy(message.data() + NLMSG_LENGTH(sizeof ifa) + RTA_LENGTH(0), &value, sizeof value);
        message.resize(message.size() - static_cast<std::size_t>(cut));
        nlh.nlmsg_len = static_cast<std::uint32_t>(message.size());
        std::memcpy(message.data(), &nlh, sizeof nlh);

        const auto result = wenlo::rtnl::parseAddress(message);
        QCOMPARE(result.has_value(), parsed);
        if (result) {
            QCOMPARE(dotted(result->address), address);
            QCOMPARE(result->index, 4);
            QCOMPARE(int(result->prefixLen), 24);
        }
    }

    // The fields of a link message the adapter list uses, nested attribute included.
    void linkMessage() {
        std::vector<std::byte> message(NLMSG_LENGTH(sizeof(ifinfomsg)));
        auto put = [](std::vector<std::byte>& out, unsigned short type, const void* data, std::size_t size) {
            rtattr attr{};
            attr.rta_type = type;
            attr.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
            const std::size_t at = out.size();
            out.resize(at + RTA_SPACE(size));
            std::memcpy(out.data() + at, &attr, sizeof attr);
            std::memcpy(out.data() + at + RTA_LENGTH(0), data, size);
        };
        put(message, IFLA_IFNAME, "eth0", 5);
        const unsigned char hardware[] = {2, 0, 0, 0, 0, 1};
        put(message, IFLA_ADDRESS, hardware, sizeof hardware);
        put(message, IFLA_PARENT_DEV_NAME, "0000:00:03.0", 13);
        std::vector<std::byte> info;
        put(info, IFLA_INFO_KIND, "vlan", 5);
        put(message, IFLA_LINKINFO, info.data(), info.size());
        nlmsghdr nlh{};
        nlh.nlmsg_type = RTM_NEWLINK;
        nlh.nlmsg_len = static_cast<std::uint32_t>(message.size());
        ifinfomsg ifi{};
        ifi.ifi_index = 7;
        ifi.ifi_type = 1; // ARPHRD_ETHER
        std::memcpy(message.data(), &nlh, sizeof nlh);
        std::memcpy(message.data() + NLMSG_HDRLEN, &ifi, sizeof ifi);

        const auto link = wenlo::rtnl::parseLink(message);
        QVERIFY(link);
        QCOMPARE(link->index, 7);
        QCOMPARE(QString::fromStdString(link->name), QString("eth0"));
        QCOMPARE(link->hardware, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 1}));
        QCOMPARE(QString::fromStdString(link->parentDevice), QString("0000:00:03.0"));
        QCOMPARE(QString::fromStdString(link->kind), QString("vlan"));
    }
};

QTEST_GUILESS_MAIN(HostLookupTest)
#include "test_hostlookup.moc"
