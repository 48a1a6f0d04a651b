#include "platform/regional.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace wenlo::platform {

namespace {

// One piece of a strftime format: plain text, or a conversion ("%-d", "%Ey", "%OM") split into its
// flags and width, its E or O modifier and its conversion character.
struct Piece {
    std::string text; // the plain text, or the flags and width of a conversion
    char modifier = 0;
    char conversion = 0; // 0 for plain text

    std::string Written() const {
        if (!conversion)
            return text;
        std::string out = "%" + text;
        if (modifier)
            out += modifier;
        return out += conversion;
    }
};

// Plain text is kept in strftime's own form ("%%" for a percent sign), so that the pieces written
// one after the other give a format again.
std::vector<Piece> SplitFormat(std::string_view fmt) {
    std::vector<Piece> pieces;
    auto addText = [&](std::string_view text) {
        if (pieces.empty() || pieces.back().conversion)
            pieces.push_back({});
        pieces.back().text += text;
    };
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            addText(fmt.substr(i, 1));
            continue;
        }
        std::size_t j = i + 1;
        while (j < fmt.size() && std::string_view("_-0^#").find(fmt[j]) != std::string_view::npos)
            ++j;
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
            ++j;
        Piece conversion{std::string(fmt.substr(i + 1, j - i - 1))};
        if (j < fmt.size() && (fmt[j] == 'E' || fmt[j] == 'O'))
            conversion.modifier = fmt[j++];
        if (j >= fmt.size())
            break; // a lone '%' at the end writes nothing
        conversion.conversion = fmt[j];
        if (conversion.conversion == '%')
            addText("%%");
        else
            pieces.push_back(std::move(conversion));
        i = j;
    }
    return pieces;
}

std::string JoinFormat(const std::vector<Piece>& pieces) {
    std::string out;
    for (const Piece& piece : pieces)
        out += piece.Written();
    return out;
}

// A number that the format pads with a blank ("%e", "%k", "%l", "%_H") is written without padding:
// the time stamp has no blanks of its own inside the date or the time.
void Unpad(Piece& piece) {
    const char plain = piece.conversion == 'e'   ? 'd'
                       : piece.conversion == 'k' ? 'H'
                       : piece.conversion == 'l' ? 'I'
                                                 : 0;
    const bool blankPadded =
        piece.text.find('_') != std::string::npos || (plain && piece.text.find_first_of("0-") == std::string::npos);
    if (plain)
        piece.conversion = plain;
    if (blankPadded)
        piece.text.assign(1, '-');
}

std::string DateFormat(std::string_view localeFormat) {
    std::vector<Piece> pieces = SplitFormat(localeFormat);
    for (Piece& piece : pieces)
        if (piece.conversion)
            Unpad(piece);
    return JoinFormat(pieces);
}

bool IsHour(const Piece& p) {
    return p.conversion == 'H' || p.conversion == 'I';
}

// The locale's time format as the time stamp writes it: with the seconds always (after the minutes,
// behind the text that follows the hour, where the locale leaves them out: "kl. %H.%M" gives
// "kl. %H.%M.%S"), without a time zone, and without blank padding.
std::string TimeFormat(std::string_view localeFormat, std::string_view ampmFormat) {
    std::vector<Piece> pieces;
    for (Piece& piece : SplitFormat(localeFormat)) {
        std::string_view expansion;
        if (piece.conversion == 'r')
            expansion = ampmFormat.empty() ? "%I:%M:%S %p" : ampmFormat;
        else if (piece.conversion == 'T')
            expansion = "%H:%M:%S";
        else if (piece.conversion == 'R')
            expansion = "%H:%M";
        if (expansion.empty()) {
            pieces.push_back(std::move(piece));
            continue;
        }
        for (Piece& inner : SplitFormat(expansion))
            pieces.push_back(std::move(inner));
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].conversion != 'Z' && pieces[i].conversion != 'z')
            continue;
        // The zone goes with one blank that joins it to the rest.
        if (i > 0 && !pieces[i - 1].conversion && pieces[i - 1].text.ends_with(' '))
            pieces[i - 1].text.pop_back();
        else if (i + 1 < pieces.size() && !pieces[i + 1].conversion && pieces[i + 1].text.starts_with(' '))
            pieces[i + 1].text.erase(0, 1);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i--));
    }
    std::size_t hour = pieces.size();
    std::size_t minute = pieces.size();
    bool seconds = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        Unpad(piece);
        if (IsHour(piece) && hour == pieces.size())
            hour = i;
        else if (piece.conversion == 'M' && minute == pieces.size())
            minute = i;
        seconds = seconds || piece.conversion == 'S';
    }
    if (!seconds && minute < pieces.size()) {
        std::vector<Piece> added; // the text between hour and minutes, then the seconds as the minutes are written
        for (std::size_t i = hour + 1; hour < minute && i < minute && !pieces[i].conversion; ++i)
            added.push_back(pieces[i]);
        added.push_back(pieces[minute]);
        added.back().conversion = 'S';
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(minute) + 1, added.begin(), added.end());
    }
    std::erase_if(pieces, [](const Piece& p) { return !p.conversion && p.text.empty(); });
    return JoinFormat(pieces);
}

// A format's text for a given morning/afternoon text: "%p" (and "%P") become that text.
std::string WithDayHalf(std::string_view format, std::string_view dayHalf) {
    std::vector<Piece> pieces = SplitFormat(format);
    for (Piece& piece : pieces)
        if (piece.conversion == 'p' || piece.conversion == 'P') {
            piece = Piece{};
            for (char c : dayHalf)
                piece.text += c == '%' ? "%%" : std::string(1, c);
        }
    return JoinFormat(pieces);
}

using Locale = std::shared_ptr<std::remove_pointer_t<locale_t>>;

int Clamped(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string WriteWith(const Locale& locale, const std::string& format, const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = Clamped(t.year - 1900LL);
    tm.tm_mon = Clamped(t.month - 1LL);
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // The day of the week and of the year, for the names and the eras, where the date is a real one.
    std::tm normal = tm;
    ::timegm(&normal);
    if (normal.tm_year == tm.tm_year && normal.tm_mon == tm.tm_mon && normal.tm_mday == tm.tm_mday) {
        tm.tm_wday = normal.tm_wday;
        tm.tm_yday = normal.tm_yday;
    }
    std::string out(64, '\0');
    for (;;) {
        // strftime answers 0 both for an empty text and for a buffer too small.
        const std::size_t length = ::strftime_l(out.data(), out.size(), format.c_str(), &tm, locale.get());
        if (length > 0 || out.size() > 64 * format.size() + 1024) {
            out.resize(length);
            return out;
        }
        out.resize(out.size() * 4);
    }
}

// The character set the locale's time category writes in: its own (a locale may take its times from
// another locale than its characters), else the locale's.
std::string TimeCodeset(locale_t locale) {
#ifdef __GLIBC__
    if (const char* own = ::nl_langinfo_l(_NL_TIME_CODESET, locale); own && *own)
        return own;
#endif
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    return codeset ? codeset : "";
}

bool IsUtf8(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" || codeset.empty();
}

// Text of the locale's character set in UTF-8, the program's texts' own; a byte that is no character of
// that set becomes U+FFFD.
std::string ToUtf8(const std::string& codeset, const std::string& text) {
    if (IsUtf8(codeset) || text.empty())
        return text;
    const iconv_t converter = ::iconv_open("UTF-8", codeset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            const std::size_t used = static_cast<std::size_t>(to - out.data());
            out.resize(out.size() * 2);
            to = out.data() + used;
            toLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: one byte that makes no character.
        if (toLeft < 3) {
            const std::size_t used = static_cast<std::size_t>(to - out.data());
            out.resize(out.size() * 2);
            to = out.data() + used;
            toLeft = out.size() - used;
        }
        std::memcpy(to, "\xEF\xBF\xBD", 3);
        to += 3;
        toLeft -= 3;
        ++in;
        --inLeft;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(converter);
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

// The C and POSIX locales ("C.UTF-8" and the like included) choose no region. Their strftime formats
// write a two-digit year and a 24-hour clock; the regional defaults are United States English.
bool ChoosesNoRegion(const char* name) {
    if (!name)
        return true;
    const std::string_view n(name);
    return n == "C" || n == "POSIX" || n.starts_with("C.");
}

} // namespace

RegionalSettings UserRegionalSettings() {
    if (ChoosesNoRegion(std::setlocale(LC_TIME, nullptr)))
        return RegionalSettings{};
    const locale_t copy = ::duplocale(::uselocale(locale_t{}));
    if (!copy)
        return RegionalSettings{};
    const Locale locale(copy, ::freelocale);
    RegionalSettings r;
    // The locale writes in its own character set; the program's texts are UTF-8.
    const std::string codeset = TimeCodeset(copy);
    const std::string date = DateFormat(::nl_langinfo_l(D_FMT, copy));
    r.writeDate = [locale, date, codeset](const LocalDateTime& t) {
        return ToUtf8(codeset, WriteWith(locale, date, t));
    };

    const std::string time = TimeFormat(::nl_langinfo_l(T_FMT, copy), ::nl_langinfo_l(T_FMT_AMPM, copy));
    std::string morning = time;
    std::string afternoon = time;
    if (!*::nl_langinfo_l(AM_STR, copy) && !*::nl_langinfo_l(PM_STR, copy)) {
        // A 12-hour clock tells the morning from the afternoon even where the locale names neither.
        morning = WithDayHalf(time, "am");
        afternoon = WithDayHalf(time, "pm");
    }
    r.writeTime = [locale, morning, afternoon, codeset](const LocalDateTime& t) {
        return ToUtf8(codeset, WriteWith(locale, t.hour < 12 ? morning : afternoon, t));
    };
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
