#pragma once
// The About panel's link.

#include "core/services.h"

namespace wenlo {

/// The maker's web page, opened by the About panel's link (a build setting, always http or https).
extern const char* const MakerPageAddress;

/// Opens the maker's page with the system's handler. owner: the native handle of the window, or null.
/// Whether the page opened is not the program's concern: the shell reports its own failures.
void OpenMakerPage(const Services& services, void* owner);

} // namespace wenlo
