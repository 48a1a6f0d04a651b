#pragma once
// The About panel's link.

#include "core/services.h"
#include "core/window.h"

#include <string>

namespace wenlo {

/// The maker's web page, opened by the About panel's link (a build setting, always http or https).
extern const char* const MakerPageAddress;

/// Opens the maker's page with the system's handler. owner: the native handle of the window, or null.
/// Returns whether a handler took the page (the shell's result above 32).
bool OpenMakerPage(const Services& services, void* owner);
/// The log entry for a page that no handler opened: it says so and gives the address.
std::string MakerPageNotOpened();
/// What a press on the link does after it turned fuchsia: opens the maker's page and, when no handler
/// takes it, writes the time-stamped entry that says so into the window's log.
void FollowMakerLink(const Window& window, void* owner);

} // namespace wenlo
