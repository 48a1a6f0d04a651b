#pragma once
// The IP Helper module and the adapter report written into the log after every check.

#include "core/context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace wenlo {

inline constexpr const char* AdapterReportClosingLine = "==========================================";
inline constexpr const char* AdapterCallFailed = "Call to GetAdaptersInfo failed.";
/// The most room the report gives the adapter list, 16 MiB: 26,214 records of a 32-bit build (640 bytes each),
/// 23,831 of a 64-bit build (704 bytes each); a module that asks for more fails.
inline constexpr std::uint32_t MaxAdapterBufferSize = 16u << 20;
/// How many times the report asks for the list with a buffer of the size last asked for, while the list
/// keeps growing between the calls, before it gives up.
inline constexpr int AdapterListAttempts = 4;

/// Hardware address as decimal bytes joined by "-" (at most 8 bytes are read).
std::string MacTextOf(const std::uint8_t* address, std::uint32_t addressLength);

/// Writes one block of lines for each adapter record in buffer, numbered from 0, following Next.
/// Only records that lie wholly inside [buffer, buffer + size) are read; a Next that leaves the buffer,
/// is misaligned or comes back to a record already written ends the walk, and so does the record that
/// fills the buffer's room (size / sizeof(IP_ADAPTER_INFO) records, even where the module's records
/// overlap). The walk takes time linear in the records written. Returns the records written.
std::size_t WriteAdapterBlocks(const void* buffer, std::size_t size,
                               const std::function<void(const std::string&)>& line);

/// Looks GetAdaptersInfo up in the IP Helper module, fetches the list with two calls (more while the
/// list grows between them, up to AdapterListAttempts after the first, and never into more than
/// MaxAdapterBufferSize bytes) and logs one block per adapter and the closing line; on any failure logs
/// "Call to GetAdaptersInfo failed." instead. The first report also names the module files passed over.
void ReportAdapters(const Context& context);

} // namespace wenlo
