#pragma once
// The date-time text of the event log's entries.

#include "platform/regional.h"

#include <string>

namespace wenlo {

/// The short date, then (unless the time is exactly midnight to the second) a blank and the long
/// time: hour, separator, two-digit minutes, separator, two-digit seconds, with the morning or
/// afternoon text where the settings use a 12-hour clock; or the date and the time as the settings'
/// locale writes them. Milliseconds are never shown.
std::string DateTimeToStr(const platform::LocalDateTime& t, const platform::RegionalSettings& settings);

} // namespace wenlo
