#include "fixtures/adapter_record.h"
#include "fixtures/core_fixture.h"
#include "fixtures/fakes/fake_iphlpapi.h"
#include "inspect/adapters.h"
#include "inspect/address.h"
#include "platform/iphlpapi.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

using namespace wenlo;
using namespace wenlo::test;
using platform::IP_ADAPTER_INFO;

namespace {

const std::vector<std::string> workedExample = joined({
    {"13.05.2010 9:05:07: GetInfo  OK"},
    FirstAdapterBlock,
    {"Have Wins: Yes", "Primary Wins Server: 192.168.1.2", "Secondary Wins Server: 192.168.1.3",
     "=========================================="},
});

} // namespace

class Report : public ::testing::Test, protected CoreFixture {
protected:
    void SetUp() override { regional = dayMonthYear24(); }

    void load(const char* module) {
        open(module);
        if (state.IpHelperModule) {
            configure = fakeConfigure(state.IpHelperModule);
            calls = fakeCalls(state.IpHelperModule);
        }
    }
    void serve(const std::vector<Adapter>& adapters, std::vector<int> next = {}, std::uint32_t failResult = 0) {
        ASSERT_TRUE(configure);
        std::vector<IP_ADAPTER_INFO> recs;
        for (const auto& a : adapters)
            recs.push_back(record(a));
        if (next.empty())
            for (std::size_t i = 0; i < recs.size(); ++i)
                next.push_back(i + 1 < recs.size() ? int(i + 1) : -1);
        configure(recs.data(), next.data(), int(recs.size()), failResult);
    }
    // The report's lines alone.
    std::vector<std::string> report() {
        log.lines.clear();
        ReportAdapters(context());
        return log.lines;
    }

    FakeConfigureFn configure = nullptr;
    FakeCallsFn calls = nullptr;
};

TEST_F(Report, WorkedExampleLineForLine) {
    load(FAKE_MODULE);
    serve({Adapter{}});
    EXPECT_EQ(report(), workedExample);
    EXPECT_EQ(calls(), 2u);
}

TEST_F(Report, TwoAdaptersNumberedFromZeroEachReport) {
    load(FAKE_MODULE);
    Adapter second;
    second.description = "Wireless";
    second.wins = false;
    serve({Adapter{}, second});
    for (int round = 0; round < 2; ++round) {
        const auto lines = report();
        ASSERT_EQ(lines.size(), 1u + 11 + 9 + 1);
        // The blocks and the closing line reach the log in one step, after the time-stamped entry.
        EXPECT_EQ(log.batches, std::vector<std::size_t>(static_cast<std::size_t>(round) + 1, lines.size() - 1));
        EXPECT_EQ(lines[2], "Adapter Number: 0");
        EXPECT_EQ(lines[12], "------------------------------");
        EXPECT_EQ(lines[13], "Adapter Number: 1");
        EXPECT_EQ(lines[14], "Adapter Desc: Wireless");
        EXPECT_EQ(lines[20], "Have Wins: No");
        EXPECT_EQ(lines.back(), std::string(42, '='));
    }
}

TEST_F(Report, DhcpAndWinsLines) {
    const struct {
        const char* name;
        bool dhcp, wins;
        std::vector<std::string> tail;
    } rows[] = {
        {"dhcp on, wins off",
         true,
         false,
         {"DHCP Enabled: Yes", "DHCP Server: 10.0.0.1", "Lease Obtained:1273741507", "Have Wins: No"}},
        {"dhcp off, wins off", false, false, {"DHCP Enabled: No", "Have Wins: No"}},
        {"both on",
         true,
         true,
         {"DHCP Enabled: Yes", "DHCP Server: 10.0.0.1", "Lease Obtained:1273741507", "Have Wins: Yes",
          "Primary Wins Server: 192.168.1.2", "Secondary Wins Server: 192.168.1.3"}},
    };
    load(FAKE_MODULE);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Adapter a;
        a.dhcp = row.dhcp;
        a.dhcpServer = "10.0.0.1";
        a.wins = row.wins;
        serve({a});
        const auto lines = report();
        ASSERT_EQ(lines.size(), 8 + row.tail.size() + 1);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end() - 1), row.tail);
    }
}

TEST_F(Report, HardwareAddressLengths) {
    const struct {
        const char* name;
        std::uint32_t length;
        std::vector<std::uint8_t> bytes;
        const char* line;
    } rows[] = {
        {"none", 0, {0x00, 0x1a}, "Adapter Addr:  "},
        {"one byte FF", 1, {0xff}, "Adapter Addr:  255"},
        {"200 reads 8", 200, {1, 2, 3, 4, 5, 6, 7, 8}, "Adapter Addr:  1-2-3-4-5-6-7-8"},
    };
    load(FAKE_MODULE);
    for (const auto& row : rows) {
        Adapter a;
        a.mac = row.bytes;
        a.addressLength = row.length;
        serve({a});
        EXPECT_EQ(report()[4], row.line) << row.name;
    }
}

// A failing second call is logged with the module's reason where it gave one.
TEST_F(Report, FailingSecondCall) {
    const struct {
        std::uint32_t result;
        std::string logged;
    } rows[] = {
        {platform::ErrorNoData, "Call to GetAdaptersInfo failed."},
        {platform::ErrorNotEnoughMemory, "Call to GetAdaptersInfo failed: not enough memory."},
    };
    load(FAKE_MODULE);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.logged);
        serve({Adapter{}}, {}, row.result);
        EXPECT_EQ(report(), (std::vector<std::string>{"13.05.2010 9:05:07: GetInfo  OK",
                                                      "13.05.2010 9:05:07: " + row.logged, std::string(42, '=')}));
    }
}

// A module that is missing or unusable is named, so that a broken install does not read as a machine
// without adapters.
TEST_F(Report, MissingEntryPointMakesNoCall) {
    load(FAKE_MODULE_NO_ENTRY);
    ASSERT_TRUE(state.IpHelperModule);
    const auto lines = report();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "13.05.2010 9:05:07: GetInfo  ERROR");
    // The module by its full name, in the system's own spelling of the folder.
    const std::string file = std::filesystem::path(FAKE_MODULE_NO_ENTRY).filename().string();
    const std::string prefix = "13.05.2010 9:05:07: Call to GetAdaptersInfo failed: the module ";
    const std::string suffix = file + " has no GetAdaptersInfo.";
    EXPECT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
    EXPECT_TRUE(lines[1].size() > prefix.size() + suffix.size() &&
                lines[1].compare(lines[1].size() - suffix.size(), suffix.size(), suffix) == 0)
        << lines[1];
    EXPECT_EQ(lines[2], std::string(42, '='));
    EXPECT_FALSE(state.GetAdaptersInfoEntry);
}

TEST_F(Report, NoModule) {
    load("/nonexistent/libiphlpapi.so");
    EXPECT_FALSE(state.IpHelperModule);
    const auto lines = report();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("13.05.2010 9:05:07: Call to GetAdaptersInfo failed: the module "
                             "/nonexistent/libiphlpapi.so could not be loaded (",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], std::string(42, '='));
}

TEST_F(Report, BrokenRecordsStayInsideTheBuffer) {
    const struct {
        const char* name;
        std::vector<int> next;
        int blocks;
    } rows[] = {
        {"Next leaves the buffer", {-2, -1}, 1},
        {"Next points at itself", {0}, 1},
        {"cycle of two", {1, 0}, 2},
        {"back to the first from the third", {1, 2, 0}, 3},
    };
    load(FAKE_MODULE);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        serve(std::vector<Adapter>(row.next.size()), row.next);
        const auto lines = report();
        EXPECT_EQ(int(lines.size()), 1 + row.blocks * 11 + 1);
        EXPECT_EQ(lines.back(), std::string(42, '='));
    }
}

// Adapters that appear between the calls make the module ask for more room again: the list is asked for
// with the new size a few times before the report gives up.
TEST_F(Report, ListGrowingBetweenCallsIsAskedForAgain) {
    const struct {
        const char* name;
        std::uint32_t growths;
        std::uint32_t calls;
        int blocks; // 0: the failure entry
    } rows[] = {
        {"steady list", 0, 2, 2},
        {"one adapter appears", 1, 3, 3},
        {"three appear, one each call", 3, 5, 5},
        {"the list never stops growing", 100, 1 + AdapterListAttempts, 0},
    };
    load(FAKE_MODULE);
    const FakeGrowFn grow = fakeGrow(state.IpHelperModule);
    ASSERT_TRUE(grow);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        serve({Adapter{}, Adapter{}});
        grow(row.growths);
        const auto lines = report();
        EXPECT_EQ(calls(), row.calls);
        if (row.blocks == 0) {
            EXPECT_EQ(lines, (std::vector<std::string>{"13.05.2010 9:05:07: GetInfo  OK",
                                                       "13.05.2010 9:05:07: Call to GetAdaptersInfo failed.",
                                                       std::string(42, '=')}));
        } else {
            ASSERT_EQ(int(lines.size()), 1 + row.blocks * 11 + 1);
            EXPECT_EQ(lines[lines.size() - 11], "Adapter Number: " + std::to_string(row.blocks - 1));
        }
    }
}

// A size the module claims beyond what any list of adapters needs is not allocated.
TEST_F(Report, ClaimedSizeBeyondTheLimitIsNotAllocated) {
    const std::uint32_t rows[] = {MaxAdapterBufferSize + 1, 64u << 20, 0xFFFFFF00u};
    load(FAKE_MODULE);
    const FakeClaimSizeFn claim = fakeClaimSize(state.IpHelperModule);
    ASSERT_TRUE(claim);
    for (const std::uint32_t size : rows) {
        SCOPED_TRACE(size);
        serve({Adapter{}});
        claim(size);
        EXPECT_EQ(report(), (std::vector<std::string>{
                                "13.05.2010 9:05:07: GetInfo  OK",
                                "13.05.2010 9:05:07: Call to GetAdaptersInfo failed: the module asked for " +
                                    std::to_string(size) + " bytes, more than the 16777216 the report allows.",
                                std::string(42, '=')}));
        EXPECT_EQ(calls(), 1u);
    }
    // Up to the limit the module gets the room it asks for.
    serve({Adapter{}});
    claim(MaxAdapterBufferSize);
    EXPECT_EQ(report(), workedExample);
}

// Module files passed over on the way to the built-in module, and system bus addresses the module does not
// use, are named in the first report only.
TEST_F(Report, PassedOverModuleNamedOnce) {
    load(FAKE_MODULE);
    serve({Adapter{}});
    state.IpHelperLoadNote = "the file /opt/w/bin/libiphlpapi.so was passed over: it is writable by others";
    state.SystemBusNote = "the system bus address \"tcp:host=10.0.0.1,port=9\" in DBUS_SYSTEM_BUS_ADDRESS was passed "
                          "over (only a unix:path= address is used); the IP Helper module reads the bus at /b";
    auto lines = report();
    ASSERT_EQ(lines.size(), workedExample.size() + 2);
    EXPECT_EQ(lines[0], "13.05.2010 9:05:07: The file /opt/w/bin/libiphlpapi.so was passed over: it is writable "
                        "by others; the module built into the program is used.");
    EXPECT_EQ(lines[1], "13.05.2010 9:05:07: The system bus address \"tcp:host=10.0.0.1,port=9\" in "
                        "DBUS_SYSTEM_BUS_ADDRESS was passed over (only a unix:path= address is used); the IP Helper "
                        "module reads the bus at /b.");
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines, workedExample);
    EXPECT_EQ(report(), workedExample);
}

// Records that overlap (a lying module links one every 8 bytes): no more blocks than records fit in the
// buffer side by side, each place read once.
TEST(AdapterBlocks, OverlappingRecordsBoundedByTheBuffer) {
    const struct {
        const char* name;
        std::size_t bytes;
        std::size_t stride;
    } rows[] = {
        {"256 KB, a record every 8 bytes", 256 << 10, 8},
        {"1 MB, a record every 8 bytes", 1 << 20, 8},
        {"1 MB, a record every 320 bytes", 1 << 20, 320},
        {"records side by side", 10 * sizeof(IP_ADAPTER_INFO), sizeof(IP_ADAPTER_INFO)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint64_t> storage(row.bytes / 8);
        auto* base = reinterpret_cast<unsigned char*>(storage.data());
        for (std::size_t at = 0; at + sizeof(IP_ADAPTER_INFO) <= row.bytes; at += row.stride) {
            const bool last = at + row.stride + sizeof(IP_ADAPTER_INFO) > row.bytes;
            void* next = last ? nullptr : base + at + row.stride;
            std::memcpy(base + at + offsetof(IP_ADAPTER_INFO, Next), &next, sizeof next);
        }
        std::size_t lines = 0;
        const std::size_t written = WriteAdapterBlocks(base, row.bytes, [&](const std::string&) { ++lines; });
        EXPECT_EQ(written, row.bytes / sizeof(IP_ADAPTER_INFO));
        EXPECT_TRUE(lines >= 9 * written && lines <= 13 * written) << lines;
    }
}

// The walk goes by Next alone: records the chain does not reach are not written, however many the buffer
// holds, and a Next that is not at a record's alignment ends the walk.
TEST(AdapterBlocks, TheWalkFollowsNextOnly) {
    constexpr std::size_t one = sizeof(IP_ADAPTER_INFO);
    const struct {
        const char* name;
        std::size_t firstNext; // the first record's Next, in bytes from the buffer's start; 0: none
        std::size_t written;
    } rows[] = {
        {"three records, the chain ends at the first", 0, 1},
        {"three records, the first links the third", 2 * one, 2},
        {"Next between two aligned places", one + alignof(IP_ADAPTER_INFO) / 2, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<IP_ADAPTER_INFO> records(3, record(Adapter{}));
        auto* base = reinterpret_cast<unsigned char*>(records.data());
        records[0].Next = row.firstNext ? reinterpret_cast<IP_ADAPTER_INFO*>(base + row.firstNext) : nullptr;
        std::size_t lines = 0;
        EXPECT_EQ(WriteAdapterBlocks(base, 3 * one, [&](const std::string&) { ++lines; }), row.written);
        EXPECT_EQ(lines, row.written * 11);
    }
}

TEST(AdapterBlocks, TextWithoutZeroByteEndsAtItsField) {
    IP_ADAPTER_INFO r = record(Adapter{});
    std::memset(r.Description, 'D', sizeof r.Description);
    std::memset(r.IpAddressList.IpAddress.String, '7', 16);
    std::memset(r.IpAddressList.IpMask.String, '8', 16);
    r.Next = nullptr;
    std::vector<std::string> lines;
    EXPECT_EQ(WriteAdapterBlocks(&r, sizeof r, [&](const std::string& l) { lines.push_back(l); }), 1u);
    EXPECT_EQ(lines[2], "Adapter Desc: " + std::string(132, 'D'));
    EXPECT_EQ(lines[4], "IP Address: " + std::string(16, '7'));
    EXPECT_EQ(lines[5], "IP Mask: " + std::string(16, '8'));
    // A buffer too small for one record is not read at all.
    lines.clear();
    EXPECT_EQ(WriteAdapterBlocks(&r, sizeof r - 1, [&](const std::string& l) { lines.push_back(l); }), 0u);
    EXPECT_TRUE(lines.empty());
}

TEST(AdapterBlocks, AFullFieldEndsAtItsLastWholeUtf8Character) {
    // 130 ASCII bytes, then "ü" (C3 BC) cut after its lead byte and the field's last byte a 3-byte lead.
    IP_ADAPTER_INFO r = record(Adapter{});
    std::memset(r.Description, 'D', sizeof r.Description);
    std::memcpy(r.Description + 128, "\xC3\xBC\xC3\xE2", 4);
    r.Next = nullptr;
    std::vector<std::string> lines;
    ASSERT_EQ(WriteAdapterBlocks(&r, sizeof r, [&](const std::string& l) { lines.push_back(l); }), 1u);
    EXPECT_EQ(lines[2], "Adapter Desc: " + std::string(128, 'D') + "\xC3\xBC\xC3");
}

TEST(Texts, WholeCharactersLeavesOutOnlyASequenceCutAtTheEnd) {
    struct Row {
        const char* text;
        const char* whole;
    };
    const Row rows[] = {
        {"", ""},
        {"office-pc", "office-pc"},
        {"b\xC3\xBCro-pc", "b\xC3\xBCro-pc"},       // ü inside
        {"b\xC3\xBC", "b\xC3\xBC"},                 // whole 2-byte sequence at the end
        {"b\xC3", "b"},                             // its lead byte alone
        {"x\xE2\x82\xAC", "x\xE2\x82\xAC"},         // € whole
        {"x\xE2\x82", "x"},                         // € cut after two bytes
        {"x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"}, // 4-byte sequence whole
        {"x\xF0\x9F\x98", "x"},                     // and cut
        {"caf\xE9", "caf"},                         // a last byte that can only lead is taken for a cut one
        {"\x80\x80", "\x80\x80"},                   // continuation bytes without a lead stay
        {"a\xC3\xBC\xBC", "a\xC3\xBC\xBC"},         // and so does one too many
    };
    for (const Row& row : rows)
        EXPECT_EQ(WholeCharacters(row.text), std::string_view(row.whole)) << row.text;
}

TEST_F(Report, CheckEndsWithTheReport) {
    load(FAKE_MODULE);
    serve({Adapter{}});
    CheckAddress(context());
    auto lines = log.lines;
    ASSERT_EQ(lines.size(), 2 + workedExample.size());
    EXPECT_EQ(lines[1], "13.05.2010 9:05:07: ADAPTERS INFO:  ");
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines, workedExample);
}
