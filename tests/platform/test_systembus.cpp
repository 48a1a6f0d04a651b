// Which system bus the IP Helper module reads: a unix:path= address from the environment, or the
// well-known socket; every other kind of address is passed over and named.

#include "platform/modules.h"
#include "platform/posix/systembus.h"

#include <gtest/gtest.h>

#include <sys/un.h>

#include <cstdlib>
#include <string>
#include <vector>

// Calls sysbus::Choose once per row with that row's value of the variable. It checks all three
// results: the socket path, the address text handed on, and the addresses passed over, in their
// order.
TEST(SystemBus, OnlyUnixPaths) {
    // The fallback path, which every row that uses no address of its own expects.
    const std::string wellKnown = wenlo::sysbus::WellKnownSocket;
    // A path of 121 bytes ('/' and 120 letters), far past the 108 of sun_path, so this address is
    // passed over.
    const std::string tooLong = "unix:path=/" + std::string(120, 'a');
    // sun_path holds 108 bytes: a path fits with its zero byte at most.
    const std::string longest = "/" + std::string(sizeof(sockaddr_un{}.sun_path) - 2, 'a');
    // A path of 107 bytes: with its zero byte it fills sun_path exactly, so this address must
    // still be taken.
    const std::string longestAddress = "unix:path=" + longest;
    // One letter more makes the path 108 bytes, leaving no room for the zero byte, so this address
    // is passed over.
    const std::string noRoomForZero = longestAddress + "a";
    // The rows keep c_str() pointers into the strings above, which live to the end of the test.
    // The path and address columns are the expected socket path and address text, and passedOver
    // lists the names expected, in order.
    const struct {
        const char* name;
        const char* variable; // null: not set
        std::string path;
        std::string address;
        std::vector<std::string> passedOver;
    } rows[] = {
        {"not set", nullptr, wellKnown, "unix:path=" + wellKnown, {}},
        {"empty", "", wellKnown, "unix:path=" + wellKnown, {}},
        {"a socket path", "unix:path=/run/bus", "/run/bus", "unix:path=/run/bus", {}},
        {"with the bus's id", "unix:path=/run/bus,guid=0123abcd", "/run/bus", "unix:path=/run/bus", {}},
        // Escapes are undone for the check and written again for libdbus, which gets nothing else.
        {"escaped characters", "unix:path=/run/my%20bus%2cx", "/run/my bus,x", "unix:path=/run/my%20bus%2cx", {}},
        {"TCP", "tcp:host=10.0.0.1,port=9", wellKnown, "unix:path=" + wellKnown, {"tcp:host=10.0.0.1,port=9"}},
        {"a program to start",
         "unixexec:path=/tmp/x.sh",
         wellKnown,
         "unix:path=" + wellKnown,
         {"unixexec:path=/tmp/x.sh"}},
        {"TCP with a nonce",
         "nonce-tcp:host=h,port=1,noncefile=/n",
         wellKnown,
         "unix:path=" + wellKnown,
         {"nonce-tcp:host=h,port=1,noncefile=/n"}},
        {"abstract socket", "unix:abstract=bus", wellKnown, "unix:path=" + wellKnown, {"unix:abstract=bus"}},
        {"a folder for a socket", "unix:tmpdir=/tmp", wellKnown, "unix:path=" + wellKnown, {"unix:tmpdir=/tmp"}},
        {"relative path", "unix:path=bus", wellKnown, "unix:path=" + wellKnown, {"unix:path=bus"}},
        {"path and abstract",
         "unix:path=/a,abstract=b",
         wellKnown,
         "unix:path=" + wellKnown,
         {"unix:path=/a,abstract=b"}},
        {"malformed escape", "unix:path=/a%2", wellKnown, "unix:path=" + wellKnown, {"unix:path=/a%2"}},
        {"escaped NUL", "unix:path=/a%00b", wellKnown, "unix:path=" + wellKnown, {"unix:path=/a%00b"}},
        {"launcher", "autolaunch:", wellKnown, "unix:path=" + wellKnown, {"autolaunch:"}},
        {"path longer than a socket's", tooLong.c_str(), wellKnown, "unix:path=" + wellKnown, {tooLong}},
        {"the longest path a socket takes", longestAddress.c_str(), longest, longestAddress, {}},
        {"path filling sun_path without its zero byte",
         noRoomForZero.c_str(),
         wellKnown,
         "unix:path=" + wellKnown,
         {noRoomForZero}},
        // Bytes outside [-0-9A-Za-z_/.\*] stand only escaped.
        {"a blank and a colon",
         "unix:path=/run/bus x:y",
         wellKnown,
         "unix:path=" + wellKnown,
         {"unix:path=/run/bus x:y"}},
        {"an equals sign", "unix:path=/run/a=b", wellKnown, "unix:path=" + wellKnown, {"unix:path=/run/a=b"}},
        {"a byte above ASCII",
         "unix:path=/run/\xc3\xa9",
         wellKnown,
         "unix:path=" + wellKnown,
         {"unix:path=/run/\xc3\xa9"}},
        {"the same byte escaped", "unix:path=/run/%c3%A9", "/run/\xc3\xa9", "unix:path=/run/%c3%a9", {}},
        {"a bus id with a blank",
         "unix:path=/run/bus,guid=01 23",
         wellKnown,
         "unix:path=" + wellKnown,
         {"unix:path=/run/bus,guid=01 23"}},
        // The first usable address is used; the others of other kinds are named.
        {"TCP, then a socket path",
         "tcp:host=h,port=1;unix:path=/run/bus;unixexec:path=/x",
         "/run/bus",
         "unix:path=/run/bus",
         {"tcp:host=h,port=1", "unixexec:path=/x"}},
        {"two socket paths", "unix:path=/run/first;unix:path=/run/second", "/run/first", "unix:path=/run/first", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Choose takes the variable's raw text, or null when it is unset; SCOPED_TRACE puts the
        // row's name in any failure below.
        const wenlo::sysbus::Choice choice = wenlo::sysbus::Choose(row.variable);
        EXPECT_EQ(choice.path, row.path);
        EXPECT_EQ(choice.address, row.address);
        EXPECT_EQ(choice.passedOver, row.passedOver);
    }
}

// What the program names in its log, from its own environment.
TEST(SystemBus, PassedOverNamed) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unixexec:path=/x;unix:path=/run/bus", 1);
    // When an address of another kind comes first, the text names that address and the variable,
    // and then the path read instead.
    EXPECT_EQ(wenlo::platform::SystemBusPassedOver(),
              "the system bus address \"unixexec:path=/x\" in DBUS_SYSTEM_BUS_ADDRESS was passed over (only a "
              "unix:path= address is used); the IP Helper module reads the bus at /run/bus");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/bus", 1);
    // A usable address on its own leaves nothing to name, so the text is empty.
    EXPECT_EQ(wenlo::platform::SystemBusPassedOver(), "");
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // With the variable unset there is nothing to name either. The unset runs even when an
    // EXPECT_EQ above fails, since EXPECT_EQ does not return, so no value is left behind for later
    // tests in the process.
    EXPECT_EQ(wenlo::platform::SystemBusPassedOver(), "");
}
