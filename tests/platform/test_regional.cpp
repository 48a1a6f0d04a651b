// The regional settings that the log's time stamps follow, read from real locales. Every locale but
// the built-in C and POSIX ones is compiled from the C library's sources with localedef into a folder
// of the test's own (LOCPATH), so the locales installed on the machine play no part. Only the time
// category of each locale is compiled (the others stay as in POSIX): it is all that the settings
// read, and it lets every locale the C library ships be compiled within seconds.

#include "log/datetime.h"
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <langinfo.h>
#include <sys/wait.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace wenlo;
namespace fs = std::filesystem;

namespace {

const fs::path kSources = "/usr/share/i18n/locales";
const fs::path kSupported = "/usr/share/i18n/SUPPORTED";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A locale to compile: its name in LOCPATH, the character set and the source of its time category.
struct LocaleSource {
    std::string name;
    std::string charset;
    std::string source;
};

// The time category of a locale source, with the source's comment and escape characters, following a
// category that copies another locale's to that locale's. Empty where the source has none.
std::string timeCategory(const std::string& locale, int depth = 0) {
    std::istringstream lines(readFile(kSources / locale));
    std::string header;
    std::string body;
    std::string copied;
    int statements = 0;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!inside) {
            if (line.starts_with("comment_char") || line.starts_with("escape_char"))
                header += line + '\n';
            inside = line.starts_with("LC_TIME");
            continue;
        }
        if (line.starts_with("END LC_TIME"))
            break;
        body += line + '\n';
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '%')
            continue;
        ++statements;
        if (line.compare(first, 4, "copy") == 0) {
            const auto open = line.find('"');
            const auto close = line.find('"', open + 1);
            if (open != std::string::npos && close != std::string::npos)
                copied = line.substr(open + 1, close - open - 1);
        }
    }
    if (statements == 1 && !copied.empty() && depth < 8)
        return timeCategory(copied, depth + 1);
    return body.empty() ? std::string() : header + "LC_TIME\n" + body + "END LC_TIME\n";
}

void appendUtf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A UTF-8 character map with the ASCII characters and every character the source holds, named
// (<Uxxxx>) or written out: the C library's full map takes localedef half a second to read, this one
// next to nothing.
std::string utf8Charmap(const std::string& source) {
    std::set<unsigned long> characters;
    for (unsigned long c = 0; c < 0x80; ++c)
        characters.insert(c);
    static const std::regex symbol("<U([0-9A-Fa-f]{4,8})>");
    for (std::sregex_iterator it(source.begin(), source.end(), symbol), end; it != end; ++it)
        characters.insert(std::stoul((*it)[1].str(), nullptr, 16));
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto lead = static_cast<unsigned char>(source[i]);
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (!more || i + more >= source.size())
            continue;
        unsigned long c = lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k)
            c = c << 6 | (static_cast<unsigned char>(source[i + k]) & 0x3F);
        characters.insert(c);
        i += more;
    }
    std::string map = "<code_set_name> UTF-8\n<comment_char> %\n<escape_char> /\n<mb_cur_min> 1\n<mb_cur_max> 6\n"
                      "CHARMAP\n";
    for (unsigned long c : characters) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "<U%04lX> ", c);
        map += name;
        std::string bytes;
        appendUtf8(bytes, c);
        for (unsigned char b : bytes) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "/x%02x", b);
            map += hex;
        }
        map += '\n';
    }
    return map + "END CHARMAP\n";
}

// Runs a command through the shell; its status, with its output and errors in `output`.
int run(const std::string& command, std::string& output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return ::pclose(pipe);
}

// Compiles one locale's time category into `folder`; an empty answer, or what went wrong.
std::string compile(const fs::path& folder, const LocaleSource& locale) {
    if (locale.source.empty())
        return "no time category in the sources";
    const fs::path work = folder / ".sources" / locale.name;
    fs::create_directories(work);
    std::ofstream(work / "source", std::ios::binary) << locale.source;
    std::string charmap = locale.charset;
    if (locale.charset == "UTF-8") {
        charmap = (work / "charmap").string();
        std::ofstream(charmap, std::ios::binary) << utf8Charmap(locale.source);
    }
    // -c: the other categories are missing on purpose, which localedef warns of (status 1).
    std::string output;
    const int status = run("localedef -c -i '" + (work / "source").string() + "' -f '" + charmap + "' '" +
                               (folder / locale.name).string() + "'",
                           output);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1 || !fs::exists(folder / locale.name / "LC_TIME"))
        return "localedef failed:\n" + output;
    // A character the test's own map lacks would be left out of the names.
    if (locale.charset == "UTF-8" && output.find("unknown character") != std::string::npos)
        return "the character map lacks a character:\n" + output;
    return {};
}

// The stamp's moment, 15 December 2026, 18:05:09 (a Tuesday, day 348 counted from 0), as strftime takes it.
constexpr std::tm StampMoment = [] {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 15;
    tm.tm_hour = 18;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_wday = 2;
    tm.tm_yday = 348;
    return tm;
}();

// What the C library writes for a format at the stamp's moment under the current time category.
std::string cWrites(const std::string& format) {
    char buffer[512];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, format.c_str(), &StampMoment));
}

// The text that a strftime format writes as it is (between and around its conversions), with the
// conversions that stand for other formats (%r, %T, %R) expanded.
std::vector<std::string> plainTexts(std::string format) {
    static const std::regex conversion("%[-_0^#]*[0-9]*[EO]?(.)");
    std::vector<std::string> texts;
    std::string text;
    std::smatch m;
    while (std::regex_search(format, m, conversion)) {
        text += m.prefix().str();
        const std::string letter = m[1].str();
        const std::string suffix = m.suffix().str();
        if (letter == "%") {
            text += '%';
        } else if (letter == "r" || letter == "T" || letter == "R") {
            const std::string ampm = ::nl_langinfo(T_FMT_AMPM);
            format = (letter == "r"   ? (ampm.empty() ? "%I:%M:%S %p" : ampm)
                      : letter == "T" ? "%H:%M:%S"
                                      : "%H:%M") +
                     suffix;
            continue;
        } else {
            texts.push_back(text);
            text.clear();
        }
        format = suffix;
    }
    texts.push_back(text + format);
    return texts;
}

// Text in a character set, in UTF-8; "<not convertible>" where iconv cannot convert all of it.
std::string inUtf8(const std::string& charset, const std::string& text) {
    if (charset == "UTF-8" || text.empty())
        return text;
    const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return "<no converter from " + charset + ">";
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    char* to = out.data();
    std::size_t inLeft = text.size(), toLeft = out.size();
    const bool ok = ::iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!ok)
        return "<not convertible>";
    out.resize(out.size() - toLeft);
    return out;
}

// Whether text is well-formed UTF-8: no sequence cut short or too long, no surrogate, nothing past U+10FFFF.
bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int more = lead < 0x80                   ? 0
                         : lead >= 0xC2 && lead < 0xE0 ? 1
                         : lead >= 0xE0 && lead < 0xF0 ? 2
                         : lead >= 0xF0 && lead < 0xF5 ? 3
                                                       : -1;
        if (more < 0 || i + static_cast<std::size_t>(more) >= text.size())
            return false;
        unsigned long c = lead & (0x7F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = c << 6 | (next & 0x3F);
        }
        if ((more == 2 && c < 0x800) || (more == 3 && c < 0x10000) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void eraseAll(std::string& text, const std::string& what) {
    if (what.empty())
        return;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p))
        text.erase(p, what.size());
}

class Regional : public ::testing::Test {
protected:
    // Every locale that the C library lists as supported, and one of the test's own whose date format
    // holds a quote mark.
    static void SetUpTestSuite() {
        char folder[] = "/tmp/wenlo-locales-XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        locales_ = folder;
        std::istringstream supported(readFile(kSupported));
        std::vector<LocaleSource> sources;
        for (std::string name, charset; supported >> name >> charset;) {
            // "de_DE.UTF-8", "de_DE@euro", "be_BY.UTF-8@latin": the source is the name without its character set.
            const auto at = name.find('@');
            std::string source = name.substr(0, std::min(name.find('.'), at));
            if (at != std::string::npos)
                source += name.substr(at);
            sources.push_back({name, charset, timeCategory(source)});
        }
        ASSERT_GT(sources.size(), 100u) << kSupported << " (the locales package) lists the C library's locales";
        const std::string quoteSource = timeCategory("en_GB");
        sources.push_back({"quote_XX.UTF-8", "UTF-8",
                           std::regex_replace(quoteSource, std::regex("\nd_fmt[^\n]*"), "\nd_fmt \"%d'%m'%Y\"")});

        std::vector<std::string> failures(sources.size());
        std::atomic<std::size_t> next = 0;
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            workers.emplace_back([&] {
                for (std::size_t k; (k = next++) < sources.size();)
                    failures[k] = compile(locales_, sources[k]);
            });
        for (auto& worker : workers)
            worker.join();
        for (std::size_t k = 0; k < sources.size(); ++k) {
            if (failures[k].empty())
                compiled_.push_back({sources[k].name, sources[k].charset, {}});
            else
                ADD_FAILURE() << sources[k].name << ": " << failures[k];
        }
        ::setenv("LOCPATH", locales_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        fs::remove_all(locales_, ignored);
    }
    void SetUp() override { savedTime_ = std::setlocale(LC_TIME, nullptr); }
    void TearDown() override { std::setlocale(LC_TIME, savedTime_.c_str()); }

    static inline std::string locales_;
    static inline std::vector<LocaleSource> compiled_; // name and character set (no source)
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
        // Alternative digits (%Oy/%Om/%Od, %OH:%OM:%OS).
        {"fa_IR", "۱۰/۰۵/۱۳ ۰۹:۰۵:۰۷", "۱۰/۰۵/۱۳ ۲۱:۰۵:۰۷"},
        // The year of the Buddhist era (%Ey).
        {"th_TH.UTF-8", "13/05/2553 09:05:07", "13/05/2553 21:05:07"},
        // Century and year in alternative digits, month and weekday names (%OC%Oy %b %Od %A).
        {"my_MM", "၂၀၁၀ မေ ၁၃ ကြာသပတေး ၀၉:၀၅:၀၇ နံနက်", "၂၀၁၀ မေ ၁၃ ကြာသပတေး ၀၉:၀၅:၀၇ ညနေ"},
        // Weekday and month names (%A %e %B %Y); an hour padded with a blank (%k) has no padding.
        {"ar_SA.UTF-8", "الخميس 13 مايو 2010 9:05:07", "الخميس 13 مايو 2010 21:05:07"},
        // The time zone (%Z %I:%M:%S %p) is left out.
        {"ckb_IQ", "پێنجشەممە 13 ئای 2010 09:05:07 پن", "پێنجشەممە 13 ئای 2010 09:05:07 دن"},
        // Each of hour, minutes and seconds followed by a text of its own.
        {"ja_JP.UTF-8", "2010年05月13日 09時05分07秒", "2010年05月13日 21時05分07秒"},
        {"ko_KR.UTF-8", "2010년 05월 13일 09시 05분 07초", "2010년 05월 13일 21시 05분 07초"},
        // Locales of other character sets give the same text, in UTF-8.
        {"ja_JP.EUC-JP", "2010年05月13日 09時05分07秒", "2010年05月13日 21時05分07秒"},
        {"ko_KR.EUC-KR", "2010년 05월 13일 09시 05분 07초", "2010년 05월 13일 21시 05분 07초"},
        // The seconds, which this time format leaves out, behind the text between hour and minutes.
        {"nb_NO.UTF-8", "13. mai 2010 kl. 09.05.07", "13. mai 2010 kl. 21.05.07"},
        // A 12-hour clock whose locale names neither morning nor afternoon.
        {"ms_MY.UTF-8", "Khamis 13 Mei 2010 09:05:07 am", "Khamis 13 Mei 2010 09:05:07 pm"},
        // A quote mark in the date format stands for itself.
        {"quote_XX.UTF-8", "13'05'2010 09:05:07", "13'05'2010 21:05:07"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        ASSERT_TRUE(std::setlocale(LC_TIME, row.locale));
        const platform::RegionalSettings settings = platform::UserRegionalSettings();
        EXPECT_EQ(DateTimeToStr({2010, 5, 13, 9, 5, 7, 250}, settings), row.morning);
        EXPECT_EQ(DateTimeToStr({2010, 5, 13, 21, 5, 7, 0}, settings), row.evening);
    }
    // Moments the two columns above do not reach.
    const struct {
        const char* locale;
        platform::LocalDateTime at;
        const char* stamp;
    } moments[] = {
        // Noon is afternoon on a 12-hour clock, also where the locale names neither half of the day.
        {"ms_MY.UTF-8", {2010, 5, 13, 12, 5, 7, 0}, "Khamis 13 Mei 2010 12:05:07 pm"},
        // A day of one digit that the date format pads with a blank (%e) gets no blank of its own.
        {"ar_SA.UTF-8", {2010, 5, 6, 9, 5, 7, 0}, "الخميس 6 مايو 2010 9:05:07"},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.locale);
        ASSERT_TRUE(std::setlocale(LC_TIME, moment.locale));
        EXPECT_EQ(DateTimeToStr(moment.at, platform::UserRegionalSettings()), moment.stamp);
    }
}

// What is wrong with the stamp of 15 December 2026, 18:05:09 under the current time category, whose
// character set is charset: the stamp must be UTF-8; the date must be what the C library writes for the
// locale's date format (in UTF-8); the time must hold the hour, minutes and seconds (in digits of either
// kind) and every text of the locale's time format, and nothing else but the morning/afternoon text: no
// conversion letter left unwritten. Empty if nothing.
std::string stampFault(const std::string& charset) {
    const platform::LocalDateTime t{2026, 12, 15, 18, 5, 9, 0};
    const std::string stamp = DateTimeToStr(t, platform::UserRegionalSettings());
    if (!validUtf8(stamp))
        return "\"" + stamp + "\" is not UTF-8";
    auto localeWrites = [&charset](const std::string& format) { return inUtf8(charset, cWrites(format)); };
    const std::string date = localeWrites(::nl_langinfo(D_FMT)) + ' ';
    if (stamp.compare(0, date.size(), date) != 0)
        return "\"" + stamp + "\" does not start with the date \"" + date + '"';
    std::string time = stamp.substr(date.size());
    for (const auto& forms :
         {std::vector<std::string>{"%H", "%OH", "%I", "%OI", "%-I"}, {"%M", "%OM"}, {"%S", "%OS"}}) {
        bool found = false;
        for (const std::string& form : forms)
            found = found || time.find(localeWrites(form)) != std::string::npos;
        if (!found)
            return "no " + forms.front() + " in \"" + stamp + '"';
    }
    std::vector<std::string> texts = plainTexts(::nl_langinfo(T_FMT));
    for (std::string& text : texts)
        text = inUtf8(charset, text);
    for (const std::string& text : texts)
        if (time.find(trimmed(text)) == std::string::npos)
            return "no \"" + text + "\" in \"" + stamp + '"';
    for (const std::string& text : texts)
        eraseAll(time, trimmed(text));
    const std::string am = inUtf8(charset, ::nl_langinfo(AM_STR));
    const std::string pm = inUtf8(charset, ::nl_langinfo(PM_STR));
    eraseAll(time, am.empty() && pm.empty() ? "am" : am); // a 12-hour clock without texts of its own
    eraseAll(time, am.empty() && pm.empty() ? "pm" : pm);
    static const std::regex letter("[A-Za-z%]");
    if (std::regex_search(time, letter))
        return "letters left in \"" + stamp + '"';
    return {};
}

TEST_F(Regional, EveryLocaleWritesItsOwnDateAndTime) {
    std::vector<std::string> faults;
    for (const LocaleSource& locale : compiled_) {
        if (locale.name.starts_with("C."))
            continue; // no region (the rows above)
        ASSERT_TRUE(std::setlocale(LC_TIME, locale.name.c_str())) << locale.name;
        if (std::string fault = stampFault(locale.charset); !fault.empty())
            faults.push_back(locale.name + ": " + fault);
    }
    EXPECT_GT(compiled_.size(), 100u);
    std::string some;
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i)
        some += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << compiled_.size() << " locales, among them:" << some;
}
