#include "fixtures/core_fixture.h"
#include "log/datetime.h"
#include "log/eventlog.h"

#include <gtest/gtest.h>

using namespace wenlo;
using namespace wenlo::test;

TEST(DateTimeText, FollowsTheRegionalSettings) {
    auto us = unitedStates();
    auto dmy = dayMonthYear24();
    auto zeroHour = dmy;
    zeroHour.hourLeadingZero = true;
    auto ampmFirst = us;
    ampmFirst.ampmBeforeTime = true;
    auto dots = dmy;
    dots.timeSeparator = ".";
    dots.shortDate = "d.M.yy";
    auto quoted = dmy;
    quoted.shortDate = "yyyy'y'MM'm'dd";
    auto localeWrites = dmy; // the date and the time as a locale writes them
    localeWrites.writeDate = [](const platform::LocalDateTime& t) { return "day " + std::to_string(t.day); };
    localeWrites.writeTime = [](const platform::LocalDateTime& t) { return "minute " + std::to_string(t.minute); };

    const struct {
        const char* name;
        platform::RegionalSettings settings;
        platform::LocalDateTime time;
        const char* text;
    } rows[] = {
        {"US morning", us, fixedMorning(), "5/13/2010 9:05:07 AM"},
        {"day.month.year 24h", dmy, fixedMorning(), "13.05.2010 9:05:07"},
        {"midnight, any ms: date only", dmy, {2010, 5, 13, 0, 0, 0, 999}, "13.05.2010"},
        {"US midnight", us, {2010, 5, 13, 0, 0, 0, 0}, "5/13/2010"},
        {"one second past midnight, 12h", us, {2010, 5, 13, 0, 0, 1, 0}, "5/13/2010 12:00:01 AM"},
        {"noon is PM", us, {2010, 12, 1, 12, 0, 0, 0}, "12/1/2010 12:00:00 PM"},
        {"evening 12h", us, {2010, 5, 13, 23, 59, 59, 0}, "5/13/2010 11:59:59 PM"},
        {"leading zero hour", zeroHour, fixedMorning(), "13.05.2010 09:05:07"},
        {"am text before the time", ampmFirst, fixedMorning(), "5/13/2010 AM 9:05:07"},
        {"own separator, short year", dots, {2009, 1, 2, 14, 3, 4, 0}, "2.1.09 14.03.04"},
        {"quoted letters in the date", quoted, fixedMorning(), "2010y05m13 9:05:07"},
        {"the locale writes both", localeWrites, fixedMorning(), "day 13 minute 5"},
        {"the locale's date alone at midnight", localeWrites, {2010, 5, 13, 0, 0, 0, 0}, "day 13"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DateTimeToStr(row.time, row.settings), row.text) << row.name;
}

class EventLog : public ::testing::Test, protected CoreFixture {
protected:
    void fill(int lines) {
        for (int i = 0; i < lines; ++i)
            LogLine(log, "line " + std::to_string(i));
    }
};

TEST_F(EventLog, EntryIsStampColonText) {
    EXPECT_EQ(log.LineCount(), 0);
    LogEvent(context(), "ADAPTERS INFO:  ");
    LogEvent(context(), "ADAPTERS INFO:  ");
    LogLine(log, "plain");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5/13/2010 9:05:07 AM: ADAPTERS INFO:  ",
                                                   "5/13/2010 9:05:07 AM: ADAPTERS INFO:  ", "plain"}));
    EXPECT_EQ(log.reveals, 2); // each entry shows the log; a plain line does not
}

// A text with line breaks (a host name, an adapter's description, an error text) stays one line.
TEST_F(EventLog, LineBreaksInATextBecomeBlanks) {
    LogEvent(context(), "no\r\nentry\rpoint\n");
    LogLine(log, "\nAdapter Desc: Fast\r\nEthernet");
    LogLines(log, {"Adapter Desc: Wire\nless", "Gateway: 10.0.0.1"});
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"5/13/2010 9:05:07 AM: no  entry point ", " Adapter Desc: Fast  Ethernet",
                                        "Adapter Desc: Wire less", "Gateway: 10.0.0.1"}));
    EXPECT_EQ(log.batches, std::vector<std::size_t>{2}) << "the lines of LogLines in one step";
}

// Each entry first removes lines 1 to 11, again and again, until the log holds at most 70 lines.
TEST_F(EventLog, TrimsElevenAtATimeFromLineOneUntilSeventyAreLeft) {
    const struct {
        int before; // lines before the entry
        int trims;  // times eleven lines go
        int after;  // lines after the entry
    } rows[] = {
        {3, 0, 4},     {70, 0, 71}, // exactly 70: nothing goes
        {71, 1, 61},                // one trim is enough: 60, then the entry
        {81, 1, 71},                // one trim lands on 70
        {90, 2, 69},                // 90 -> 79 -> 68, then the entry
        {500, 40, 61},              // a pasted log: 500 -> ... -> 60, then the entry
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("a log of " + std::to_string(row.before) + " lines");
        log.lines.clear();
        fill(row.before);
        log.deletions.clear();
        LogEvent(context(), "new");
        ASSERT_EQ(log.LineCount(), row.after);
        // Every trim's lines go in one deletion from line 1, as the controls take it in one edit.
        std::vector<std::pair<int, int>> deletions;
        if (row.trims > 0)
            deletions.emplace_back(1, row.trims * LogTrimCount);
        EXPECT_EQ(log.deletions, deletions);
        EXPECT_EQ(log.lines.front(), "line 0"); // line 0 survives every trim
        EXPECT_EQ(log.lines.back(), "5/13/2010 9:05:07 AM: new");
        if (row.before > 1) {
            EXPECT_EQ(log.lines[1], "line " + std::to_string(1 + row.trims * LogTrimCount));
        }
        EXPECT_EQ(log.lines[row.after - 2], "line " + std::to_string(row.before - 1));
    }
}

TEST_F(EventLog, LogLineNeverTrims) {
    fill(150);
    EXPECT_EQ(log.LineCount(), 150);
    LogLines(log, std::vector<std::string>(20, "plain"));
    EXPECT_EQ(log.LineCount(), 170);
    EXPECT_TRUE(log.deletions.empty());
}
