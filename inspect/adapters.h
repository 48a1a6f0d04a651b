#pragma once
// The IP Helper module and the adapter report written into the log after every check.

#include "core/window.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace wenlo {

inline constexpr const char* AdapterReportClosingLine = "==========================================";
inline constexpr const char* AdapterCallFailed = "Call to GetAdaptersInfo failed.";

/// Hardware address as decimal bytes joined by "-" (at most 8 bytes are read).
std::string MacTextOf(const std::uint8_t* address, std::uint32_t addressLength);

/// Writes one block of lines for each adapter record in buffer, numbered from 0, following Next.
/// Only records that lie wholly inside [buffer, buffer + size) are read; a Next that leaves the buffer,
/// is misaligned or comes back to a record already written ends the walk. Returns the records written.
std::size_t WriteAdapterBlocks(const void* buffer, std::size_t size,
                               const std::function<void(const std::string&)>& line);

/// Looks GetAdaptersInfo up in the IP Helper module, fetches the list with two calls and logs one block
/// per adapter and the closing line; on any failure logs "Call to GetAdaptersInfo failed." instead.
void ReportAdapters(const Window& window);

} // namespace wenlo
