// The regional settings read from the user's locale, which wine takes from the process's environment
// (LC_ALL, set by the test's registration): US English and German. Wine's German short date is d.M.yyyy
// where Windows has dd.MM.yyyy; the settings follow whichever the locale gives.
#include "fixtures/fake_services.h"
#include "frontends/win32/wenlo1.h"
#include "log/datetime.h"
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

using namespace wenlo;

TEST(Regional, TheLogsDateTimeTextFollowsTheUsersLocale) {
    struct Row {
        LANGID language;
        const char* shortDate;
        bool twelveHour;
        bool hourLeadingZero;
        const char* morning;
        const char* afternoon;
    };
    const Row rows[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "M/d/yyyy", true, false, "5/13/2010 9:05:07 AM",
         "12/31/1999 11:59:58 PM"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "dd.MM.yyyy", false, true, "13.05.2010 09:05:07",
         "31.12.1999 23:59:58"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "d.M.yyyy", false, true, "13.5.2010 09:05:07", "31.12.1999 23:59:58"},
    };
    const LANGID language = LANGIDFROMLCID(GetUserDefaultLCID());
    // Under wine the registration names the locale: the user's language must be the one it names, so that
    // a run that fell back to another locale cannot pass on that locale's row.
    char named[64] = "";
    if (GetEnvironmentVariableA("LC_ALL", named, sizeof named) > 0) {
        const std::string name = named;
        const LANGID expected = name.rfind("de_DE", 0) == 0   ? MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)
                                : name.rfind("en_US", 0) == 0 ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                                                              : language;
        ASSERT_EQ(language, expected) << "LC_ALL=" << name;
    }
    const platform::RegionalSettings s = platform::UserRegionalSettings();
    const Row* row = nullptr;
    for (const Row& r : rows)
        row = r.language == language && s.shortDate == r.shortDate ? &r : row;
    ASSERT_NE(row, nullptr) << "no expectations for the user's language " << language << " with " << s.shortDate;

    EXPECT_EQ(s.twelveHour, row->twelveHour);
    EXPECT_EQ(s.hourLeadingZero, row->hourLeadingZero);
    EXPECT_EQ(s.timeSeparator, ":");
    EXPECT_EQ(DateTimeToStr({2010, 5, 13, 9, 5, 7, 250}, s), row->morning);
    EXPECT_EQ(DateTimeToStr({1999, 12, 31, 23, 59, 58, 0}, s), row->afternoon);
}

// The window's log under the same settings, as the program's own services read them. Under German they
// differ from the defaults, so that a window that never read them would write the US form.
TEST(Regional, TheWindowsLogFollowsTheUsersSettings) {
    const platform::RegionalSettings user = platform::UserRegionalSettings();
    const std::string stamp = DateTimeToStr(test::fixedMorning(), user);
    if (PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())) == LANG_GERMAN)
        ASSERT_NE(stamp, DateTimeToStr(test::fixedMorning(), platform::RegionalSettings{}));
    test::FakeHost host;
    test::Recorder rec;
    Services services = test::recordingServices(host, rec);
    services.regionalSettings = Services{}.regionalSettings; // what the program reads them with
    TForm3 form(std::move(services));
    form.ScanState.BeepOn = false;
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Line(0), stamp + ": office-pc: 192.168.1.20");
}
