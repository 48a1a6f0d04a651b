#pragma once
// The address check: the host's first IPv4 address, its kind, the beep, the window and the log.

#include "core/context.h"

#include <string>
#include <string_view>

namespace wenlo {

inline constexpr std::string_view CommentLan = "Probably Grey (LAN)";
inline constexpr std::string_view CommentLocal = "Not connected (Local)";
inline constexpr std::string_view CommentInternet = "Probably Real IP (Internet)";
/// Shown when the lookup gives no address at all.
inline constexpr std::string_view CommentNoAddress = "No IPv4 address found";

/// The kind of a dotted-decimal address: private (10/8, 172.16/12, 192.168/16), exactly 127.0.0.1,
/// or anything else.
std::string_view ClassifyAddress(std::string_view address);

/// One check: looks the host up, updates the shared state, the caption, the host line and the comment,
/// beeps on a changed address while beeping is on, logs the host line and "ADAPTERS INFO:  ", then the
/// adapter report.
void CheckAddress(const Context& context);

} // namespace wenlo
