#pragma once
// The user's regional settings for dates and times, and the local clock.

#include <string>

namespace wenlo::platform {

/// How dates and times are written. The defaults are United States English.
struct RegionalSettings {
    /// Short date pattern: d, dd (day), M, MM (month), yy, yyyy (year); any other character stands as it is.
    std::string shortDate = "M/d/yyyy";
    std::string timeSeparator = ":";
    bool twelveHour = true;
    bool hourLeadingZero = false;
    std::string amText = "AM";
    std::string pmText = "PM";
    /// Morning/afternoon text before the hour (followed by a blank) rather than after the seconds.
    bool ampmBeforeTime = false;
};

/// A local calendar date and clock time, to the millisecond.
struct LocalDateTime {
    int year = 1970;
    int month = 1; ///< 1..12
    int day = 1;   ///< 1..31
    int hour = 0;  ///< 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

/// The user's settings, read from the locale's time category (LC_TIME on POSIX). The C and POSIX
/// locales (C.UTF-8 included) choose no region: for them the settings are the United States English
/// defaults above.
RegionalSettings UserRegionalSettings();
/// The current local date and time.
LocalDateTime Now();

} // namespace wenlo::platform
