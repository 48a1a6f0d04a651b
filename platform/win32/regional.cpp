/*
 * Reads the user's regional date and time conventions and the local clock from Windows.
 * UserRegionalSettings starts from RegionalSettings' own defaults and replaces the date picture,
 * the separator and the clock fields only when Windows returns a non-empty text. The AM and PM
 * texts are taken as returned, even when empty. ReadTimeFormat runs after the separator is read,
 * so a separator found in the time picture replaces it.
 */
#include "platform/regional.h"

#include <windows.h>

#include <string_view>

namespace wenlo::platform {

namespace {

// GetLocaleInfoA counts the terminating zero in its length. Both failure (0) and an empty value
// (1) therefore give an empty string, and a real value is copied without that zero.
std::string LocaleInfo(LCTYPE type) {
    char buffer[128];
    const int length = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(sizeof buffer));
    return length > 1 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : std::string();
}

// The long time picture ("h:mm:ss tt", "HH:mm:ss", "tt hh:mm:ss"): which clock, whether the hour has a
// leading zero, where the morning/afternoon text stands, and what separates the hour from the minutes.
void ReadTimeFormat(std::string_view format, RegionalSettings& r) {
    std::size_t hourEnd = std::string_view::npos;
    bool hourSeen = false;
    bool inQuote = false;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            inQuote = !inQuote;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (!inQuote) {
            if (!hourSeen && (c == 'h' || c == 'H')) {
                hourSeen = true;
                r.twelveHour = c == 'h';
                r.hourLeadingZero = run >= 2;
                hourEnd = i + run;
            } else if (c == 't') {
                r.ampmBeforeTime = !hourSeen;
            } else if (c == 'm' && hourEnd != std::string_view::npos) {
                // The separator is the raw characters between the end of the first unquoted hour
                // run and the next unquoted m run, quotes included. In "HH:mm:ss" the hour ends at
                // 2 and m starts at 3, giving ":". Resetting hourEnd means only the first such gap
                // counts.
                if (i > hourEnd)
                    r.timeSeparator = std::string(format.substr(hourEnd, i - hourEnd));
                hourEnd = std::string_view::npos;
            }
        }
        i += run;
    }
}

} // namespace

RegionalSettings UserRegionalSettings() {
    RegionalSettings r;
    if (std::string shortDate = LocaleInfo(LOCALE_SSHORTDATE); !shortDate.empty())
        r.shortDate = shortDate;
    if (std::string separator = LocaleInfo(LOCALE_STIME); !separator.empty())
        r.timeSeparator = separator;
    if (std::string timeFormat = LocaleInfo(LOCALE_STIMEFORMAT); !timeFormat.empty())
        ReadTimeFormat(timeFormat, r);
    r.amText = LocaleInfo(LOCALE_S1159);
    r.pmText = LocaleInfo(LOCALE_S2359);
    return r;
}

LocalDateTime Now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

} // namespace wenlo::platform
