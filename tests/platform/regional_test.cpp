// The regional settings that the log's time stamps follow, read from real locales. Every locale but
// the built-in C and POSIX ones is compiled from the C library's sources with localedef into a folder
// of the test's own (LOCPATH), so the locales installed on the machine play no part.

#include "log/datetime.h"
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace wenlo;

namespace {

class Regional : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/wenlo-locales-XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        locales_ = folder;
        for (const char* source : {"C", "en_US", "en_GB", "de_DE"}) {
            const std::string command =
                std::string("localedef -i ") + source + " -f UTF-8 '" + locales_ + "/" + source + ".UTF-8' 2>&1";
            std::string output;
            FILE* pipe = ::popen(command.c_str(), "r");
            ASSERT_TRUE(pipe) << "localedef (the C library's tools) did not run";
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            ASSERT_EQ(::pclose(pipe), 0) << "localedef for " << source << " (the locales package holds the sources):\n"
                                         << output;
        }
        ::setenv("LOCPATH", locales_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(locales_, ignored);
    }
    void SetUp() override { savedTime_ = std::setlocale(LC_TIME, nullptr); }
    void TearDown() override { std::setlocale(LC_TIME, savedTime_.c_str()); }

    static inline std::string locales_;
    std::string savedTime_;
};

} // namespace

TEST_F(Regional, TimeStampsFollowTheLocale) {
    const struct {
        const char* locale;
        const char* morning;
        const char* evening;
    } rows[] = {
        // The C and POSIX locales choose no region: United States English, four-digit year, 12-hour clock.
        {"C", "5/13/2010 9:05:07 AM", "5/13/2010 9:05:07 PM"},
        {"POSIX", "5/13/2010 9:05:07 AM", "5/13/2010 9:05:07 PM"},
        {"C.UTF-8", "5/13/2010 9:05:07 AM", "5/13/2010 9:05:07 PM"},
        // Every other locale as its LC_TIME writes dates and times.
        {"en_US.UTF-8", "05/13/2010 09:05:07 AM", "05/13/2010 09:05:07 PM"},
        {"en_GB.UTF-8", "13/05/10 09:05:07", "13/05/10 21:05:07"},
        {"de_DE.UTF-8", "13.05.2010 09:05:07", "13.05.2010 21:05:07"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        ASSERT_TRUE(std::setlocale(LC_TIME, row.locale));
        const platform::RegionalSettings settings = platform::UserRegionalSettings();
        EXPECT_EQ(DateTimeToStr({2010, 5, 13, 9, 5, 7, 250}, settings), row.morning);
        EXPECT_EQ(DateTimeToStr({2010, 5, 13, 21, 5, 7, 0}, settings), row.evening);
    }
}
