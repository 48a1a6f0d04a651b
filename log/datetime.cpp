/*
 * Writes a local date-time as the log's text. The date comes from the settings' own writer or from
 * their short-date pattern, read as runs of d, M and y with quoted literals. The time is left out
 * at exact midnight; otherwise it comes from the settings' time writer or is built here with 12-
 * or 24-hour rules.
 */
#include "log/datetime.h"

#include <charconv>

namespace wenlo {

namespace {

void AppendNumber(std::string& out, int value, int minDigits) {
    char buf[16];
    // Negated in unsigned arithmetic: the smallest int has no positive counterpart.
    const unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude);
    if (ec != std::errc{})
        return;
    if (value < 0)
        out += '-';
    // Zeros go after the sign, so -5 with minDigits 2 gives "-05".
    for (auto digits = end - buf; digits < minDigits; ++digits)
        out += '0';
    out.append(buf, end);
}

void AppendDate(std::string& out, const platform::LocalDateTime& t, const std::string& pattern) {
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        std::size_t run = 1;
        // Quoted text is copied as it is; two adjacent quotes give one quote, and an unclosed
        // quote runs to the pattern's end.
        if (c == '\'') {
            auto close = pattern.find('\'', i + 1);
            if (close == std::string::npos)
                close = pattern.size();
            if (close == i + 1)
                out += '\'';
            else
                out.append(pattern, i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        // The length of a run of one letter picks the width: "dd" pads to two digits, "yy" writes
        // the year modulo 100, "yyyy" at least four digits.
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (c) {
        case 'd':
            AppendNumber(out, t.day, run >= 2 ? 2 : 1);
            break;
        case 'M':
            AppendNumber(out, t.month, run >= 2 ? 2 : 1);
            break;
        case 'y':
            if (run <= 2)
                AppendNumber(out, ((t.year % 100) + 100) % 100, 2);
            else
                AppendNumber(out, t.year, 4);
            break;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
}

} // namespace

std::string DateTimeToStr(const platform::LocalDateTime& t, const platform::RegionalSettings& s) {
    std::string out;
    out.reserve(32);
    if (s.writeDate)
        out = s.writeDate(t);
    else
        AppendDate(out, t, s.shortDate);
    // At exact midnight only the date is written, even when the settings give a time writer.
    if (t.hour == 0 && t.minute == 0 && t.second == 0)
        return out;

    out += ' ';
    if (s.writeTime) {
        out += s.writeTime(t);
        return out;
    }
    int hour = t.hour;
    const std::string* dayHalf = nullptr;
    if (s.twelveHour) {
        dayHalf = hour < 12 ? &s.amText : &s.pmText;
        // Example: hour 0 becomes 12 with the morning text, hour 13 becomes 1 with the afternoon
        // text.
        hour %= 12;
        if (hour == 0)
            hour = 12;
        if (s.ampmBeforeTime && !dayHalf->empty()) {
            out += *dayHalf;
            out += ' ';
        }
    }
    AppendNumber(out, hour, s.hourLeadingZero ? 2 : 1);
    out += s.timeSeparator;
    AppendNumber(out, t.minute, 2);
    out += s.timeSeparator;
    AppendNumber(out, t.second, 2);
    if (dayHalf && !s.ampmBeforeTime && !dayHalf->empty()) {
        out += ' ';
        out += *dayHalf;
    }
    return out;
}

} // namespace wenlo
