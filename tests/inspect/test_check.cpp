/*
 * Tests address classification and the whole address check. The first test runs a table of address
 * strings through ClassifyAddress and compares each result with one of three comment strings. The
 * other tests use CoreFixture's fake host, recorder, state and log. Each CheckAddress call sets
 * the caption, host line and comment, moves the last address into PreviousAddress, and appends its
 * lines to the log. Beep counts and log lines build up across calls within a test, so the order of
 * steps matters.
 */
#include "fixtures/core_fixture.h"
#include "inspect/address.h"

#include <gtest/gtest.h>

using namespace wenlo;
using namespace wenlo::test;

TEST(Classification, PrivateLoopbackOrInternet) {
    const std::string lan = "Probably Grey (LAN)", local = "Not connected (Local)", net = "Probably Real IP (Internet)";
    const struct {
        const char* name;
        const char* address;
        // A reference to one of the three locals above, which outlive the table.
        const std::string& comment;
    } rows[] = {
        {"10/8 low", "10.0.0.1", lan},
        {"10/8 high", "10.255.255.254", lan},
        {"100.64", "100.64.0.1", net},
        {"192.168", "192.168.0.1", lan},
        {"192.169", "192.169.1.1", net},
        {"172.16", "172.16.0.1", lan},
        {"172.31", "172.31.255.255", lan},
        {"172.15", "172.15.0.1", net},
        {"172.32", "172.32.0.1", net},
        {"172.2", "172.2.0.1", net},
        {"172.160: three-digit octet", "172.160.0.1", net},
        {"172.020 compares numbers", "172.020.0.1", lan},
        {"fifth character not a digit", "172.x6.0.1", net},
        {"172 alone", "172", net},
        {"172.", "172.", net},
        {"loopback", "127.0.0.1", local},
        {"other 127", "127.0.1.1", net},
        {"loopback with more", "127.0.0.10", net},
        {"link-local", "169.254.7.9", net},
        {"documentation", "203.0.113.5", net},
        {"empty", "", net},
        {"short 10", "10", net},
        {"short 192.16", "192.16", net},
    };
    // The row name is streamed so that a failing row can be identified.
    for (const auto& row : rows)
        EXPECT_EQ(ClassifyAddress(row.address), row.comment) << row.name;
}

// Mixing in CoreFixture lets the tests reach host, state, rec, log and address directly.
class Check : public ::testing::Test, protected CoreFixture {};

TEST_F(Check, ShowsLogsAndBeepsOnAChangedAddress) {
    CheckAddress(context());

    EXPECT_EQ(address.caption, "[192.168.1.20] Wenlo 1.01");
    EXPECT_EQ(address.hostLine, "office-pc: 192.168.1.20");
    EXPECT_EQ(address.comment, "Probably Grey (LAN)");
    EXPECT_EQ(state.CurrentAddress, "192.168.1.20");
    EXPECT_EQ(state.PreviousAddress, "");
    EXPECT_EQ(rec.beeps, 1);
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "5/13/2010 9:05:07 AM: office-pc: 192.168.1.20");
    EXPECT_EQ(log.lines[1], "5/13/2010 9:05:07 AM: ADAPTERS INFO:  ");

    // The same address again: everything is written again, but no beep.
    const auto firstCheckLines = log.lines.size();
    CheckAddress(context());
    EXPECT_EQ(rec.beeps, 1);
    // The log is not cleared between checks, and each check writes the same lines, so the count
    // doubles.
    EXPECT_EQ(log.lines.size(), 2 * firstCheckLines);
    EXPECT_EQ(state.PreviousAddress, "192.168.1.20");

    // A changed address beeps; only the first address of several counts.
    host.addresses = {{10, 1, 2, 3}, {192, 168, 7, 7}};
    CheckAddress(context());
    EXPECT_EQ(rec.beeps, 2);
    EXPECT_EQ(address.caption, "[10.1.2.3] Wenlo 1.01");

    // With beeping off a changed address is silent.
    state.BeepOn = false;
    host.addresses = {{127, 0, 0, 1}};
    CheckAddress(context());
    EXPECT_EQ(rec.beeps, 2);
    EXPECT_EQ(address.comment, "Not connected (Local)");
    EXPECT_EQ(address.caption, "[127.0.0.1] Wenlo 1.01");

    // The host line names the host as the lookup's answer does, not as it was asked for.
    host.officialName = "office-pc.corp.example";
    // The fake lookup answers with officialName, while the host is still asked for as office-pc.
    CheckAddress(context());
    EXPECT_EQ(address.hostLine, "office-pc.corp.example: 127.0.0.1");
}

TEST_F(Check, FailedLookupShowsNoAddressAndStillReports) {
    const struct {
        const char* name;
        int fault;
        std::string hostLine, logged;
    } rows[] = {
        {"gethostname fails", 0, ": ", "Address lookup failed: gethostname could not read this computer's name."},
        {"no host entry", 1, "office-pc: ", "Address lookup failed: gethostbyname found no entry for \"office-pc\"."},
        {"empty address list", 2,
         "office-pc: ", "Address lookup failed: gethostbyname gave no address for \"office-pc\"."},
        {"no buffer space for the lookup's socket", 3, "office-pc: ",
         "Address lookup failed: gethostbyname could not make a socket to read the addresses of \"office-pc\" (no "
         "buffer space)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every part of the fixture is reset for each row, so the first good check always gives
        // exactly one beep.
        host = FakeHost{};
        rec = Recorder{};
        state = TScanState{};
        log.lines.clear();

        CheckAddress(context()); // a good check first
        EXPECT_EQ(rec.beeps, 1);
        const auto before = log.lines.size();

        // Fault 0 makes gethostname fail. Fault 1 makes the lookup fail with no socket error.
        // Fault 3 makes it fail with SocketErrorNoBuffers. Fault 2 lets the lookup succeed with an
        // empty address list.
        host.nameFails = row.fault == 0;
        host.lookupFails = row.fault == 1 || row.fault == 3;
        host.lookupError = row.fault == 3 ? platform::SocketErrorNoBuffers : 0;
        if (row.fault == 2)
            host.addresses.clear();
        CheckAddress(context());

        EXPECT_EQ(state.CurrentAddress, "");
        EXPECT_EQ(state.PreviousAddress, "192.168.1.20");
        EXPECT_EQ(address.caption, "[] Wenlo 1.01");
        // When gethostname fails the name part is empty, so the host line is just ": ".
        EXPECT_EQ(address.hostLine, row.hostLine);
        EXPECT_EQ(address.comment, "No IPv4 address found");
        EXPECT_EQ(rec.beeps, 2); // the address changed (to none)
        ASSERT_GE(log.lines.size(), before + 3);
        EXPECT_EQ(log.lines[before], "5/13/2010 9:05:07 AM: " + row.logged);
        EXPECT_EQ(log.lines[before + 1], "5/13/2010 9:05:07 AM: " + row.hostLine);
        EXPECT_EQ(log.lines[before + 2], "5/13/2010 9:05:07 AM: ADAPTERS INFO:  ");
        // The adapter report still runs.
        EXPECT_EQ(log.lines.back(), std::string(42, '='));

        // Still failing: nothing changed, so no beep.
        CheckAddress(context());
        // Now the current and previous addresses are both "", so there is no second beep.
        EXPECT_EQ(rec.beeps, 2);
    }
}
