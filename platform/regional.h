#pragma once
// The user's regional settings for dates and times, and the local clock.

#include <functional>
#include <string>

namespace wenlo::platform {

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
    /// Where set, the date and the time of day as the user's locale writes them (its names, eras and
    /// digits), in place of the short date pattern and of the hour, separator and morning/afternoon
    /// fields above, in UTF-8 whatever the locale's character set. The time is never asked for exactly
    /// midnight to the second.
    std::function<std::string(const LocalDateTime&)> writeDate;
    std::function<std::string(const LocalDateTime&)> writeTime;
};

/// The user's settings, read from the locale's time category (LC_TIME on POSIX), where the locale's
/// own date and time formats write dates and times (writeDate, writeTime). The C and POSIX locales
/// (C.UTF-8 included) choose no region: for them the settings are the United States English defaults
/// above.
RegionalSettings UserRegionalSettings();
/// The current local date and time.
LocalDateTime Now();

} // namespace wenlo::platform
