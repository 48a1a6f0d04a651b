#pragma once
// The About panel's link.

#include "core/context.h"

namespace wenlo {

/// The maker's web page, opened by the About panel's link (a build setting, always http or https).
extern const char* const MakerPageAddress;

/// What a press on the link does after it turned fuchsia: opens the maker's page with the system's
/// handler (owner: the window's native handle, or null) and, when the handler cannot be started or does
/// not take the page, writes a time-stamped entry into the window's log that says so and gives the
/// address. It never waits for the handler: where the services learn its verdict later (openAddress), the
/// entry is written then, so the window's views must outlive that (or the services drop the verdict).
void FollowMakerLink(const Context& context, void* owner);

} // namespace wenlo
