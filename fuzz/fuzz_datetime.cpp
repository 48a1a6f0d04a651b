// Arbitrary time stamps and regional settings through DateTimeToStr. Besides running clean under the
// sanitizers: milliseconds never change the text, the date comes first and is the whole text at
// midnight, and a time of day within range is written with two-digit minutes and seconds.

#include "log/datetime.h"
#include "fuzz/invariant.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using wenlo::fuzz::check;

namespace {

int anyOr(FuzzedDataProvider& in, int low, int high) {
    // Mostly plausible values, sometimes any int at all.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(low, high) : in.ConsumeIntegral<int>();
}

std::string two(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + char('0' + value % 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wenlo;
    FuzzedDataProvider in(data, size);
    platform::LocalDateTime t;
    t.year = anyOr(in, 1601, 9999);
    t.month = anyOr(in, 1, 12);
    t.day = anyOr(in, 1, 31);
    t.hour = anyOr(in, 0, 23);
    t.minute = anyOr(in, 0, 59);
    t.second = anyOr(in, 0, 59);
    t.millisecond = anyOr(in, 0, 999);
    platform::RegionalSettings s;
    s.twelveHour = in.ConsumeBool();
    s.hourLeadingZero = in.ConsumeBool();
    s.ampmBeforeTime = in.ConsumeBool();
    s.timeSeparator = in.ConsumeRandomLengthString(8);
    s.amText = in.ConsumeRandomLengthString(16);
    s.pmText = in.ConsumeRandomLengthString(16);
    s.shortDate = in.ConsumeRemainingBytesAsString();

    const std::string text = DateTimeToStr(t, s);
    platform::LocalDateTime other = t;
    other.millisecond = t.millisecond == 0 ? 1 : 0;
    check(DateTimeToStr(other, s) == text, "the milliseconds changed the text", text);

    platform::LocalDateTime midnight = t;
    midnight.hour = midnight.minute = midnight.second = 0;
    const std::string date = DateTimeToStr(midnight, s);
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        check(text == date, "midnight is more than the date", text);
        return 0;
    }
    check(text.size() > date.size() && text.compare(0, date.size(), date) == 0 && text[date.size()] == ' ',
          "the text does not start with the date and a blank", text);
    if (t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59)
        check(text.find(s.timeSeparator + two(t.minute) + s.timeSeparator + two(t.second)) != std::string::npos,
              "no two-digit minutes and seconds", text);
    return 0;
}
