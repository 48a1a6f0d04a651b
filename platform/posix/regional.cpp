#include "platform/regional.h"

#include <langinfo.h>

#include <clocale>
#include <ctime>
#include <string_view>

namespace wenlo::platform {

namespace {

// The conversion character after the '%' at i, past a '-' or '_' flag (which asks for no padding);
// i is left on the conversion character.
char readConversion(std::string_view fmt, std::size_t& i, bool& noPad) {
    char conversion = fmt[++i];
    if ((conversion == '-' || conversion == '_') && i + 1 < fmt.size()) {
        noPad = true;
        conversion = fmt[++i];
    }
    return conversion;
}

// Short date pattern from a strftime date format ("%m/%d/%Y" -> "MM/dd/yyyy").
std::string datePattern(std::string_view fmt) {
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%' || i + 1 >= fmt.size()) {
            if (c == 'd' || c == 'M' || c == 'y' || c == '\'')
                out += '\'' + std::string(1, c) + '\'';
            else
                out += c;
            continue;
        }
        bool noPad = false;
        const char conversion = readConversion(fmt, i, noPad);
        switch (conversion) {
        case 'd':
            out += noPad ? "d" : "dd";
            break;
        case 'e':
            out += "d";
            break;
        case 'm':
            out += noPad ? "M" : "MM";
            break;
        case 'Y':
            out += "yyyy";
            break;
        case 'y':
            out += "yy";
            break;
        case 'D':
            out += "MM/dd/yy";
            break;
        case 'F':
            out += "yyyy-MM-dd";
            break;
        case '%':
            out += '%';
            break;
        default:
            break; // weekday and month names have no place in a short date
        }
    }
    return out.empty() ? "M/d/yyyy" : out;
}

struct TimeShape {
    bool twelveHour = false;
    bool leadingZero = true;
    bool ampmBefore = false;
    std::string separator = ":";
};

TimeShape timeShape(std::string fmt, std::string_view fmt12) {
    auto expand = [&](std::string_view from, std::string_view to) {
        for (auto p = fmt.find(from); p != std::string::npos; p = fmt.find(from, p + to.size()))
            fmt.replace(p, from.size(), to);
    };
    expand("%r", fmt12);
    expand("%T", "%H:%M:%S");
    expand("%R", "%H:%M");
    TimeShape shape;
    std::size_t hourEnd = std::string::npos;
    std::size_t hourPos = std::string::npos;
    for (std::size_t i = 0; i + 1 < fmt.size(); ++i) {
        if (fmt[i] != '%')
            continue;
        std::size_t start = i;
        bool noPad = false;
        const char conversion = readConversion(fmt, i, noPad);
        if (hourPos == std::string::npos &&
            (conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l')) {
            hourPos = start;
            hourEnd = i + 1;
            shape.twelveHour = conversion == 'I' || conversion == 'l';
            shape.leadingZero = !noPad && (conversion == 'H' || conversion == 'I');
        } else if (conversion == 'p' || conversion == 'P') {
            shape.ampmBefore = hourPos == std::string::npos;
        } else if (conversion == 'M' && hourEnd != std::string::npos && start > hourEnd) {
            shape.separator = fmt.substr(hourEnd, start - hourEnd);
            hourEnd = std::string::npos;
        }
    }
    return shape;
}

// The C and POSIX locales ("C.UTF-8" and the like included) choose no region. Their strftime formats
// write a two-digit year and a 24-hour clock; the regional defaults are United States English.
bool choosesNoRegion(const char* name) {
    if (!name)
        return true;
    const std::string_view n(name);
    return n == "C" || n == "POSIX" || n.starts_with("C.");
}

} // namespace

RegionalSettings UserRegionalSettings() {
    if (choosesNoRegion(std::setlocale(LC_TIME, nullptr)))
        return RegionalSettings{};
    RegionalSettings r;
    r.shortDate = datePattern(::nl_langinfo(D_FMT));
    TimeShape shape = timeShape(::nl_langinfo(T_FMT), ::nl_langinfo(T_FMT_AMPM));
    r.twelveHour = shape.twelveHour;
    r.hourLeadingZero = shape.leadingZero;
    r.ampmBeforeTime = shape.ampmBefore;
    r.timeSeparator = shape.separator;
    r.amText = ::nl_langinfo(AM_STR);
    r.pmText = ::nl_langinfo(PM_STR);
    if (r.twelveHour && r.amText.empty() && r.pmText.empty()) {
        r.amText = "am";
        r.pmText = "pm";
    }
    return r;
}

LocalDateTime Now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(ts.tv_nsec / 1000000)};
}

} // namespace wenlo::platform
